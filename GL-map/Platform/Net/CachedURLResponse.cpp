/*
 * Converts a cached reply to and from the values a database row holds, and decides whether it is
 * still fresh. Header fields travel as a JSON array of [name, value] pairs, which keeps their
 * order and repeats. Freshness compares a lifetime stated by the server with an age counted from
 * the stored receipt date.
 */
#include "Platform/Net/CachedURLResponse.h"

#include "Platform/Net/HTTPCacheControl.h"

#include <algorithm>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace qz {

namespace {

using Clock = std::chrono::system_clock;

// Freshness is reckoned in floating-point seconds: dates, max-age and Age from a server or a
// damaged cache may lie centuries away, beyond the clock's nanoseconds.
double secondsSinceEpoch(Clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Gives none both for a missing field and for text that libcurl cannot read as a date.
std::optional<double> httpDate(const std::optional<std::string> &text) {
    if (!text)
        return std::nullopt;
    time_t seconds = curl_getdate(text->c_str(), nullptr);
    if (seconds == -1)
        return std::nullopt;
    return static_cast<double>(seconds);
}

} // namespace

CachedURLResponse CachedURLResponse::fromStored(URL url, int statusCode, std::string_view storedHeaderFields,
                                                std::vector<std::uint8_t> data,
                                                std::int64_t receivedMilliseconds) {
    HTTPHeaderFields headers;
    // With exceptions turned off, malformed text yields a value that is not an array, and the
    // reply simply has no header fields.
    nlohmann::json fields = nlohmann::json::parse(storedHeaderFields, nullptr, false);
    if (fields.is_array()) {
        for (const auto &field : fields) {
            if (field.is_array() && field.size() == 2 && field[0].is_string() && field[1].is_string())
                headers.addValue(field[1].get<std::string>(), field[0].get<std::string>());
        }
    }
    using Milliseconds = std::chrono::milliseconds;
    // The clock ticks finer than a millisecond, so a huge stored value would overflow when
    // converted; it is held to the range the clock can represent.
    const auto latest = std::chrono::duration_cast<Milliseconds>(Clock::duration::max()).count();
    const auto received = Clock::time_point(Milliseconds(std::clamp(receivedMilliseconds, -latest, latest)));
    return CachedURLResponse(HTTPURLResponse(std::move(url), statusCode, std::move(headers)), std::move(data),
                             StoragePolicy::allowed, received);
}

std::string CachedURLResponse::storedHeaderFields() const {
    // Starting from an explicit array means a reply without header fields is stored as [], which
    // fromStored() reads back.
    nlohmann::json fields = nlohmann::json::array();
    for (const auto &[name, value] : response.allHeaderFields())
        fields.push_back({name, value});
    return fields.dump();
}

std::int64_t CachedURLResponse::receivedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

bool CachedURLResponse::isFresh(std::chrono::system_clock::time_point now) const {
    HTTPCacheControl control(response.value("Cache-Control"));
    // Either directive outweighs any max-age in the same field.
    if (control.noCache || control.noStore)
        return false;
    double lifetime;
    if (control.maxAge) {
        lifetime = static_cast<double>(*control.maxAge);
    } else if (auto expires = response.value("Expires")) {
        // An Expires that is no date (often "0" or "-1") means already expired.
        auto expiry = httpDate(expires);
        if (!expiry)
            return false;
        // Expires is measured from the server's own Date, so a wrong local clock does not distort
        // it: 12:00 to 12:10 gives 600 s. Without a readable Date the time of receipt stands in.
        lifetime = *expiry - httpDate(response.value("Date")).value_or(secondsSinceEpoch(date));
    } else {
        return false;
    }
    double age = secondsSinceEpoch(now) - secondsSinceEpoch(date);
    // Age is time already spent in caches on the way. With max-age=600 and Age: 120, a reply
    // received 400 s ago is 520 s old and fresh; at 500 s it is 620 s old and stale.
    if (auto ageField = response.value("Age")) {
        char *end = nullptr;
        long long seconds = std::strtoll(ageField->c_str(), &end, 10);
        if (end != ageField->c_str() && seconds > 0)
            age += static_cast<double>(seconds);
    }
    // Strictly less, so max-age=0 is stale even at the moment of receipt.
    return age < lifetime;
}

std::size_t CachedURLResponse::cost() const {
    std::size_t bytes = data.size() + response.url().absoluteString().size();
    for (const auto &[name, value] : response.allHeaderFields())
        bytes += name.size() + value.size();
    return bytes;
}

} // namespace qz
