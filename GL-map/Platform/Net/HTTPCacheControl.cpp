/*
 * Walks the comma-separated directives of a Cache-Control value and records the three it knows,
 * ignoring the rest. An absent field leaves the defaults.
 */
#include "Platform/Net/HTTPCacheControl.h"

#include "Platform/Net/HTTPHeaderFields.h"

#include <cstdlib>
#include <string_view>

namespace qz {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

HTTPCacheControl::HTTPCacheControl(const std::optional<std::string> &field) {
    if (!field)
        return;
    std::string_view rest = *field;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view directive = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        std::size_t equals = directive.find('=');
        // Cutting at the equals sign makes no-cache with an argument count as plain no-cache.
        std::string_view name = trimmed(directive.substr(0, equals));
        if (HTTPHeaderFields::namesEqual(name, "no-store")) {
            noStore = true;
        } else if (HTTPHeaderFields::namesEqual(name, "no-cache")) {
            noCache = true;
        } else if (HTTPHeaderFields::namesEqual(name, "max-age") && equals != std::string_view::npos) {
            std::string value(trimmed(directive.substr(equals + 1)));
            // A quoted number is accepted as well; the size check keeps a lone quote from passing
            // as both opening and closing.
            if (!value.empty() && value.front() == '"' && value.back() == '"' && value.size() >= 2)
                value = value.substr(1, value.size() - 2);
            char *end = nullptr;
            long long seconds = std::strtoll(value.c_str(), &end, 10);
            // The whole value must be a number: 60s is ignored, -5 becomes 0, and too large a
            // number stays at the limit strtoll returns.
            if (end != value.c_str() && *end == '\0')
                maxAge = seconds < 0 ? 0 : seconds;
        }
    }
}

} // namespace qz
