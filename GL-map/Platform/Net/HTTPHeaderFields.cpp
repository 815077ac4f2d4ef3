/*
 * Keeps header fields in a plain list and finds them by scanning it, so repeats and order survive.
 */
#include "Platform/Net/HTTPHeaderFields.h"

#include <algorithm>
#include <cctype>

namespace qz {

// The casts matter because tolower is undefined for negative char values.
bool HTTPHeaderFields::namesEqual(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Cache-Control: no-cache and cache-control: max-age=60 read as "no-cache, max-age=60". A field
// present with an empty value gives an empty string, not none.
std::optional<std::string> HTTPHeaderFields::value(std::string_view forHTTPHeaderField) const {
    std::optional<std::string> joined;
    for (const auto &[name, value] : fields_) {
        if (!namesEqual(name, forHTTPHeaderField))
            continue;
        if (joined)
            joined->append(", ").append(value);
        else
            joined = value;
    }
    return joined;
}

// The new field goes to the end. The name must not view a field stored here, since the removal
// would invalidate it before it is copied.
void HTTPHeaderFields::setValue(std::string value, std::string_view forHTTPHeaderField) {
    removeValue(forHTTPHeaderField);
    fields_.emplace_back(std::string(forHTTPHeaderField), std::move(value));
}

void HTTPHeaderFields::addValue(std::string value, std::string_view forHTTPHeaderField) {
    fields_.emplace_back(std::string(forHTTPHeaderField), std::move(value));
}

void HTTPHeaderFields::removeValue(std::string_view forHTTPHeaderField) {
    std::erase_if(fields_, [&](const Field &field) { return namesEqual(field.first, forHTTPHeaderField); });
}

} // namespace qz
