#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz {

// HTTP header fields in the order they were given. Names compare without regard to case.
class HTTPHeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaderFields() = default;
    HTTPHeaderFields(std::initializer_list<Field> fields) : fields_(fields) {}

    // Fields repeated under one name read as their values joined by ", ".
    std::optional<std::string> value(std::string_view forHTTPHeaderField) const;
    // Replaces every field of that name.
    void setValue(std::string value, std::string_view forHTTPHeaderField);
    // Keeps the fields already there: for names that may repeat.
    void addValue(std::string value, std::string_view forHTTPHeaderField);
    void removeValue(std::string_view forHTTPHeaderField);

    const std::vector<Field> &fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

    static bool namesEqual(std::string_view a, std::string_view b);

private:
    std::vector<Field> fields_;
};

} // namespace qz
