/*
 * Picks an endpoint from command line or settings and empties it if it is not a web address, so
 * callers need to test only for an empty string.
 */
#include "Platform/EndpointSetting.h"

#include "Platform/Net/URL.h"
#include "Platform/UserDefaults.h"

namespace quorza {

std::string chosenSetting(const std::optional<std::string> &commandLineValue,
                          const qz::UserDefaults &defaults, const char *key) {
    // A value that is present but empty still wins over the setting, so an empty argument switches
    // a configured endpoint off for this run.
    if (commandLineValue)
        return *commandLineValue;
    // A number comes as its text, so that the check of the address names it.
    return defaults.stringForKey(key).value_or(std::string());
}

void dropUnlessWebAddress(std::string &endpoint, const char *key, const char *consequence,
                          std::string &message) {
    if (endpoint.empty())
        return;
    const auto url = qz::URL::fromString(endpoint);
    if (url && (url->scheme() == "http" || url->scheme() == "https"))
        return;
    // The clause quotes the rejected value, so it has to be built before the endpoint is cleared.
    appendToMessage(message,
                    std::string(key) + " '" + endpoint + "' is not an http or https address: " + consequence);
    endpoint.clear();
}

void appendToMessage(std::string &message, const std::string &clause) {
    message += (message.empty() ? "" : "; ") + clause;
}

} // namespace quorza
