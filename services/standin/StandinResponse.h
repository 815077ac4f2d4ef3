#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz {

// An answer of a stand-in service, independent of the HTTP server that sends it.
struct StandinResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    // Every refusal is one line of text, so that a client's log shows the reason as it is.
    static StandinResponse text(int status, std::string_view line) {
        StandinResponse response;
        response.status = status;
        response.contentType = "text/plain; charset=utf-8";
        response.body.reserve(line.size() + 1);
        response.body.append(line).push_back('\n');
        response.headers.emplace_back("Cache-Control", "no-store");
        return response;
    }

    // The first header of that name (names compared without case), or null.
    const std::string *header(std::string_view name) const {
        for (const auto &[key, value] : headers)
            if (key.size() == name.size() &&
                std::equal(key.begin(), key.end(), name.begin(),
                           [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
                return &value;
        return nullptr;
    }
};

} // namespace qz
