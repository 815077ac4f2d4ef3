#include "Platform/Net/CachedURLResponse.h"

#include "Platform/Net/HTTPCacheControl.h"

#include <curl/curl.h>

namespace qz {

namespace {

std::optional<std::chrono::system_clock::time_point> httpDate(const std::optional<std::string> &text) {
    if (!text)
        return std::nullopt;
    time_t seconds = curl_getdate(text->c_str(), nullptr);
    if (seconds == -1)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

} // namespace

bool CachedURLResponse::isFresh(std::chrono::system_clock::time_point now) const {
    HTTPCacheControl control(response.value("Cache-Control"));
    if (control.noCache || control.noStore)
        return false;
    std::chrono::system_clock::duration lifetime;
    if (control.maxAge) {
        lifetime = std::chrono::seconds(*control.maxAge);
    } else if (auto expires = response.value("Expires")) {
        // An Expires that is no date (often "0" or "-1") means already expired.
        auto expiry = httpDate(expires);
        if (!expiry)
            return false;
        lifetime = *expiry - httpDate(response.value("Date")).value_or(date);
    } else {
        return false;
    }
    auto age = now - date;
    if (auto ageField = response.value("Age")) {
        char *end = nullptr;
        long long seconds = std::strtoll(ageField->c_str(), &end, 10);
        if (end != ageField->c_str() && seconds > 0)
            age += std::chrono::seconds(seconds);
    }
    return age < lifetime;
}

std::size_t CachedURLResponse::cost() const {
    std::size_t bytes = data.size() + response.url().absoluteString().size();
    for (const auto &[name, value] : response.allHeaderFields())
        bytes += name.size() + value.size();
    return bytes;
}

} // namespace qz
