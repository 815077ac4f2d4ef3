/*
 * Checks the characters of a URL first, then has libcurl split it into parts, keeping the text as
 * given beside them.
 */
#include "Platform/Net/URL.h"

#include <cctype>
#include <curl/curl.h>
#include <memory>

namespace qz {

namespace {

bool isAllowedInURL(unsigned char c) {
    if (std::isalnum(c))
        return true;
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool hasOnlyAllowedCharacters(std::string_view string) {
    for (std::size_t i = 0; i < string.size(); ++i) {
        auto c = static_cast<unsigned char>(string[i]);
        if (!isAllowedInURL(c))
            return false;
        // An escape needs two hex digits after it: %41 passes, %4 at the end does not.
        if (c == '%' &&
            (i + 2 >= string.size() || !std::isxdigit(static_cast<unsigned char>(string[i + 1])) ||
             !std::isxdigit(static_cast<unsigned char>(string[i + 2]))))
            return false;
    }
    return true;
}

struct URLHandleDeleter {
    void operator()(CURLU *handle) const { curl_url_cleanup(handle); }
};

// A missing part and a failed read both give an empty string. libcurl allocates the value, so it
// is copied and then released with curl_free.
std::string part(CURLU *handle, CURLUPart which) {
    char *value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || !value)
        return {};
    std::string result(value);
    curl_free(value);
    return result;
}

} // namespace

std::optional<URL> URL::fromString(std::string_view string) {
    if (string.empty() || !hasOnlyAllowedCharacters(string))
        return std::nullopt;
    std::unique_ptr<CURLU, URLHandleDeleter> handle(curl_url());
    if (!handle)
        return std::nullopt;
    std::string text(string);
    // The flag admits schemes that libcurl cannot transfer. Text without a scheme is still
    // refused, as no default is requested.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    URL url;
    url.absoluteString_ = std::move(text);
    url.scheme_ = part(handle.get(), CURLUPART_SCHEME);
    url.host_ = part(handle.get(), CURLUPART_HOST);
    url.path_ = part(handle.get(), CURLUPART_PATH);
    url.query_ = part(handle.get(), CURLUPART_QUERY);
    // Set only when the URL spells out a port. libcurl has already refused anything but a number
    // up to 65535, so stoi does not throw.
    if (std::string port = part(handle.get(), CURLUPART_PORT); !port.empty())
        url.port_ = std::stoi(port);
    return url;
}

} // namespace qz
