#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// An absolute URL. Made only from text that is a well-formed URL: a scheme, and only characters
// allowed in a URL (anything else percent-encoded), so a string with a space is no URL.
class URL {
public:
    static std::optional<URL> fromString(std::string_view string);

    // The text the URL was made from, unchanged.
    const std::string &absoluteString() const { return absoluteString_; }
    const std::string &scheme() const { return scheme_; }
    const std::string &host() const { return host_; }
    std::optional<int> port() const { return port_; }
    const std::string &path() const { return path_; }
    const std::string &query() const { return query_; }

    bool operator==(const URL &other) const { return absoluteString_ == other.absoluteString_; }

private:
    URL() = default;

    std::string absoluteString_;
    std::string scheme_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::string query_;
};

} // namespace qz

template <>
struct std::hash<qz::URL> {
    std::size_t operator()(const qz::URL &url) const noexcept {
        return std::hash<std::string>()(url.absoluteString());
    }
};
