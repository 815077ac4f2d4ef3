#pragma once

// 32-bit float records laid out as the GPU expects them: a three-component vector takes 16 bytes,
// matrices are arrays of columns.

namespace qz {

struct Float2 {
    float x = 0, y = 0;
    friend constexpr bool operator==(const Float2 &, const Float2 &) = default;
};

struct alignas(16) Float3 {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const Float3 &, const Float3 &) = default;
};

struct alignas(16) Float4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend constexpr bool operator==(const Float4 &, const Float4 &) = default;
};

struct Float3x3 {
    Float3 columns[3];
    friend constexpr bool operator==(const Float3x3 &, const Float3x3 &) = default;
};

struct Float4x4 {
    Float4 columns[4];
    friend constexpr bool operator==(const Float4x4 &, const Float4x4 &) = default;
};

static_assert(sizeof(Float2) == 8);
static_assert(sizeof(Float3) == 16 && alignof(Float3) == 16);
static_assert(sizeof(Float4) == 16 && alignof(Float4) == 16);
static_assert(sizeof(Float3x3) == 48);
static_assert(sizeof(Float4x4) == 64);

} // namespace qz
