#pragma once

#include "PositionRecord.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorza {

// Reads a positions reply as it streams through the JSON parser, building the records directly:
// the reply is the largest the program gets (some 20,000 aircraft), and a document tree of it
// would cost several times the reading itself. The rules are those of the decoder: the envelope
// must be an object with "success" true and a "payload" object whose "planes" is an object; a
// record lacking a required member is skipped on its own.
class PositionsReader {
public:
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    // None unless the whole reply parsed and the envelope was accepted.
    static std::optional<std::vector<PositionRecord>> read(std::string_view text);

    // The parser's events.
    bool null();
    bool boolean(bool value);
    bool number_integer(std::int64_t value);
    bool number_unsigned(std::uint64_t value);
    bool number_float(double value, const string_t &);
    bool string(string_t &value);
    bool binary(binary_t &);
    bool start_object(std::size_t);
    bool key(string_t &value);
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &);

private:
    enum class Frame { root, payload, planes, group, record, ignored };

    // A value that is no object: what it means depends on where it stands.
    void scalar(std::optional<double> number, const string_t *text, std::optional<bool> flag);
    void finishRecord();

    std::vector<Frame> frames_;
    std::string key_;
    bool sawRoot_ = false;
    bool success_ = false;
    bool payloadIsObject_ = false;
    bool planesIsObject_ = false;
    std::optional<std::int64_t> dataType_;
    PositionRecord record_;
    std::optional<double> lat_, lon_, altitude_, speed_, heading_, mtime_;
    std::vector<PositionRecord> records_;
};

} // namespace quorza
