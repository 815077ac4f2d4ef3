#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz {

// A request as the services see it: the method, the percent-decoded path and the decoded query
// parameters in their order. Built from the raw request target so that every byte a client sends
// goes through this one parser.
struct StandinRequest {
    std::string method = "GET";
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;

    // Longer targets are refused before they are looked at.
    static constexpr std::size_t MAX_TARGET_LENGTH = 8192;

    // "/satTile.jpg?x=1&y=2&z=3" -> path and query. None for a target that is not an absolute
    // path, is too long, or has a broken percent escape.
    static std::optional<StandinRequest> fromTarget(std::string_view method, std::string_view target);

    // How often the parameter occurs and, when it does, its first value.
    std::size_t parameterCount(std::string_view name) const;
    std::optional<std::string_view> parameter(std::string_view name) const;
};

} // namespace qz
