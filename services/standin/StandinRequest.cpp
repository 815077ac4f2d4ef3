/*
 * Turns a raw request target into a decoded path and an ordered list of query parameters, and
 * looks parameters up by name. The target is cut at its separators first and each piece is decoded
 * afterwards, so an escaped separator such as %26 stays part of a name or value. One broken escape
 * anywhere refuses the whole target.
 */
#include "StandinRequest.h"

namespace qz {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Marks a character that is no hex digit; percentDecode() then refuses the text.
    return -1;
}

// Query components also carry spaces as '+' (form encoding); paths do not.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be present: "%4" has size 2, so 0 + 2 >= 2 refuses it, while "%41"
            // passes.
            if (i + 2 >= text.size())
                return std::nullopt;
            int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            decoded.push_back(char(high * 16 + low));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            decoded.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return decoded;
}

} // namespace

std::optional<StandinRequest> StandinRequest::fromTarget(std::string_view method, std::string_view target) {
    if (target.empty() || target.size() > MAX_TARGET_LENGTH || target.front() != '/')
        return std::nullopt;
    // A fragment never reaches a server, but a hand-made target may carry one.
    target = target.substr(0, target.find('#'));

    std::size_t question = target.find('?');
    StandinRequest request;
    request.method = std::string(method);
    auto path = percentDecode(target.substr(0, question), false);
    if (!path)
        return std::nullopt;
    request.path = std::move(*path);
    if (question == std::string_view::npos)
        return request;

    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Stray separators, as in "a=1&&b=2", add no parameter.
        if (pair.empty())
            continue;
        // Only the first '=' splits: "a=b=c" is a with the value "b=c". Without one, the whole
        // pair is the name and the value is empty.
        std::size_t equals = pair.find('=');
        auto name = percentDecode(pair.substr(0, equals), true);
        auto value = percentDecode(
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
        if (!name || !value)
            return std::nullopt;
        // Repeated names are all kept, which lets parameterCount() report duplicates.
        request.query.emplace_back(std::move(*name), std::move(*value));
    }
    return request;
}

std::size_t StandinRequest::parameterCount(std::string_view name) const {
    std::size_t count = 0;
    for (const auto &[key, value] : query)
        count += key == name;
    return count;
}

// The view points into this request's query, so it must not outlive the request or a change to
// that list.
std::optional<std::string_view> StandinRequest::parameter(std::string_view name) const {
    for (const auto &[key, value] : query)
        if (key == name)
            return std::string_view(value);
    return std::nullopt;
}

} // namespace qz
