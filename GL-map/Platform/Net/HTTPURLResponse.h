#pragma once

#include "Platform/Net/HTTPHeaderFields.h"
#include "Platform/Net/URL.h"

namespace qz {

// The status and header fields of an HTTP reply, for the URL that finally answered (after
// redirects).
class HTTPURLResponse {
public:
    HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headerFields)
        : url_(std::move(url)), statusCode_(statusCode), allHeaderFields_(std::move(headerFields)) {}

    const URL &url() const { return url_; }
    int statusCode() const { return statusCode_; }
    const HTTPHeaderFields &allHeaderFields() const { return allHeaderFields_; }
    // Header names compare without regard to case.
    std::optional<std::string> value(std::string_view forHTTPHeaderField) const {
        return allHeaderFields_.value(forHTTPHeaderField);
    }

private:
    URL url_;
    int statusCode_;
    HTTPHeaderFields allHeaderFields_;
};

} // namespace qz
