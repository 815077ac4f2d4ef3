#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qz {

// The directives of a Cache-Control field that a private cache acts on.
struct HTTPCacheControl {
    explicit HTTPCacheControl(const std::optional<std::string> &field);

    bool noStore = false;
    bool noCache = false;
    std::optional<std::int64_t> maxAge;
};

} // namespace qz
