#pragma once

#include "Math/Matrix4.h"

#include <cstdint>

namespace qz {

// A fixed position and orientation in the session's world. Anchors are immutable snapshots: an update
// of a tracked anchor is a new object with the same identifier. World space is right-handed, metres,
// +y up (away from gravity, out of the table).
class ARAnchor {
public:
    explicit ARAnchor(const Matrix4 &transform, std::uint64_t identifier = nextIdentifier())
        : identifier_(identifier), transform_(transform) {}
    virtual ~ARAnchor() = default;

    // Unique within the process, never 0.
    std::uint64_t identifier() const { return identifier_; }
    // Anchor-to-world.
    const Matrix4 &transform() const { return transform_; }

    static std::uint64_t nextIdentifier();

private:
    std::uint64_t identifier_;
    Matrix4 transform_;
};

} // namespace qz
