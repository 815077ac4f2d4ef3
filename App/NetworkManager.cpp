/*
 * Turns parameters into a query, sends the request and passes each reply through screen() before
 * the caller's completion runs. Text is checked and percent-encoded on the way out, and pairs that
 * fail the check are dropped. On the way in, the server's time and the blocked flag are recorded
 * first, and only then is the reply judged a success or a failure. Replies may arrive on another
 * thread than the readers of the clock, so the two time values are atomics. configureShared() has
 * to run before the first call of shared().
 */
#include "NetworkManager.h"

#include "Platform/Net/URL.h"
#include "Platform/UserDefaults.h"
#include "Support/Log.h"
#include "Support/TextNumber.h"

#include <charconv>
#include <chrono>
#include <mutex>

namespace quorza {

namespace {

// Characters a key or value may carry unencoded. The separators of a query ("&", "=", "+", "#")
// are encoded so that an identifier from the service cannot add parameters of its own.
bool isUnreserved(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // Bytes from 0x80 up match neither test, so every byte of a multibyte character is encoded.
    static constexpr std::string_view allowed = "-._~!$'()*,;:";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isValidUTF8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte give the length of the sequence: 0xC3 starts with
        // 110, so two bytes. A stray continuation byte gives 0 and is refused, as is a sequence
        // cut off by the end of the text.
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        i += length;
    }
    return true;
}

std::optional<std::string> percentEncoded(std::string_view text) {
    if (!isValidUTF8(text))
        return std::nullopt;
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char ch : text) {
        // The byte has to be unsigned: a negative char would shift to a negative index into HEX.
        // "A&B" becomes "A%26B", as "&" is 0x26.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(HEX[c >> 4]);
            encoded.push_back(HEX[c & 0xF]);
        }
    }
    return encoded;
}

std::string shortestText(double value) {
    char buffer[32];
    // Without a format or precision, to_chars writes the fewest digits that read back as the same
    // double, whatever the locale. The longest such text has 24 characters, and no terminator is
    // written, so the end comes from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Non-string values go out as their plain text, without encoding.
std::optional<std::string> valueText(const NetworkManager::ParameterValue &value) {
    if (auto text = std::get_if<std::string>(&value))
        return percentEncoded(*text);
    if (auto integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    if (auto real = std::get_if<double>(&value))
        return shortestText(*real);
    // Only bool is left by now. Another type in the variant needs its own branch above, or
    // std::get would throw here.
    return std::get<bool>(value) ? "true" : "false";
}

double systemClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Holds what configureShared() was given until shared() builds the instance from it; the mutex
// guards both fields.
struct SharedConfiguration {
    std::mutex mutex;
    std::shared_ptr<qz::UserDefaults> defaults;
    std::optional<std::string> buildNumber;
};

SharedConfiguration &sharedConfiguration() {
    static SharedConfiguration configuration;
    return configuration;
}

} // namespace

NetworkManager::NetworkManager(std::shared_ptr<qz::UserDefaults> defaults,
                               std::optional<std::string> buildNumber, Clock deviceClock)
    : defaults_(std::move(defaults)), buildNumber_(std::move(buildNumber)),
      deviceClock_(deviceClock ? std::move(deviceClock) : Clock(systemClock)) {
    auto configuration = qz::URLSessionConfiguration::defaultConfiguration();
    configuration.requestCachePolicy = qz::URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    configuration.timeoutIntervalForRequest = 5;
    configuration.timeoutIntervalForResource = 30;
    defaultSession_ = qz::URLSession::make(std::move(configuration));
}

// Has an effect only before the first shared(): the instance keeps its own copies of both values.
void NetworkManager::configureShared(std::shared_ptr<qz::UserDefaults> defaults,
                                     std::optional<std::string> buildNumber) {
    auto &configuration = sharedConfiguration();
    std::lock_guard lock(configuration.mutex);
    configuration.defaults = std::move(defaults);
    configuration.buildNumber = std::move(buildNumber);
}

NetworkManager &NetworkManager::shared() {
    // The language runs this initialiser once, even when several threads call at the same time.
    // The instance is never deleted, so code that runs during exit can still use it.
    static NetworkManager *instance = [] {
        auto &configuration = sharedConfiguration();
        std::lock_guard lock(configuration.mutex);
        if (!configuration.defaults)
            qz::qzFatalError("NetworkManager.shared used before configureShared()");
        return new NetworkManager(configuration.defaults, configuration.buildNumber);
    }();
    return *instance;
}

std::string NetworkManager::urlString(const std::string &url, const Parameters &parameters) {
    std::string query;
    // The map is sorted by key, so equal parameters give the same URL: bounds "60,50,20,10" and r
    // "positions" give "?bounds=60,50,20,10&r=positions". `url` must not carry a query already,
    // since "?" is added here.
    for (const auto &[key, value] : parameters) {
        auto encodedKey = percentEncoded(key);
        auto encodedValue = valueText(value);
        if (!encodedKey || !encodedValue)
            continue;
        if (!query.empty())
            query += '&';
        query += *encodedKey + '=' + *encodedValue;
    }
    return query.empty() ? url : url + '?' + query;
}

std::string NetworkManager::boundsParameter(double maxLatitude, double minLatitude, double maxLongitude,
                                            double minLongitude) {
    // For 51.5, 50, 1.25 and -0.5 the text is "51.5,50,1.25,-0.5".
    return shortestText(maxLatitude) + ',' + shortestText(minLatitude) + ',' + shortestText(maxLongitude) +
           ',' + shortestText(minLongitude);
}

std::shared_ptr<qz::URLSessionDataTask> NetworkManager::request(const std::string &url,
                                                                const Parameters &parameters,
                                                                qz::URLSession &session,
                                                                Completion completion) {
    auto requestURL = qz::URL::fromString(urlString(url, parameters));
    if (!requestURL) {
        completion(false, std::nullopt);
        return nullptr;
    }
    qz::URLRequest request(*requestURL, qz::URLRequest::CachePolicy::useProtocolCachePolicy, 60);
    if (buildNumber_)
        request.setValue(*buildNumber_, VERSION_HEADER);
    // The handler keeps a plain `this`, so the manager must live until the handler has run.
    // `completion` is moved only here, after the early return above that still needs it.
    auto task = session.dataTask(std::move(request), [this, completion = std::move(completion)](
                                                         std::optional<Data> data,
                                                         std::optional<qz::HTTPURLResponse> response,
                                                         std::optional<qz::URLError> error) {
        auto [success, body] = screen(std::move(data), response, error.has_value());
        completion(success, std::move(body));
    });
    task->resume();
    return task;
}

std::pair<bool, std::optional<NetworkManager::Data>>
NetworkManager::screen(std::optional<Data> data, const std::optional<qz::HTTPURLResponse> &response,
                       bool failed) {
    if (!response)
        return {false, std::nullopt};
    // The clock and the flag are taken from any reply that has headers, also from one that is
    // refused below. A missing or unreadable time leaves the last values alone.
    if (auto header = response->value(SERVER_TIME_HEADER))
        if (auto time = qz::parseNumber<std::int64_t>(*header)) {
            serverTime_.store(double(*time), std::memory_order_relaxed);
            // Device minus server: with the device at 1005 and the server at 1000 the offset is 5,
            // and serverNow() gives 1005 once the device reaches 1010.
            serverTimeOffset_.store(deviceClock_() - double(*time), std::memory_order_relaxed);
        }
    // Written only when it changes: every write rewrites the settings file.
    const bool blocked = response->value(DISABLED_HEADER).has_value();
    if (defaults_->boolForKey(BLOCKED_DEFAULTS_KEY) != blocked)
        defaults_->setBool(blocked, BLOCKED_DEFAULTS_KEY);
    // Other codes of the 2xx range, such as 204, count as failures too.
    if (failed || response->statusCode() < 200 || response->statusCode() > 202)
        return {false, std::nullopt};
    // A success always carries a value: a reply without a body gives empty data.
    return {true, data ? std::move(data) : Data()};
}

double NetworkManager::serverNow() const {
    // The offset is 0 until a reply has brought the server's time, so until then this is the
    // device's own time.
    return deviceClock_() - serverTimeOffset();
}

} // namespace quorza
