/*
 * Turns the JSON parser's events into aircraft records in one pass. A stack of frames, one for
 * each open object or array, tells where the parser stands, and together with the latest member
 * name it decides what a value means. Values that are no objects go through scalar(), which sets
 * the envelope flags or the fields of the record in progress; the end of a record's object checks
 * those fields and keeps or drops the record. read() judges the envelope only after the parse,
 * since "success" may come after "payload".
 */
#include "PositionsReader.h"

#include "FlightDataDecoder.h"
#include "Support/TextNumber.h"

#include <cmath>

namespace quorza {

namespace {

std::optional<double> finite(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The range is checked before the cast, as converting a double that does not fit is undefined.
// -2^63 fits and 2^63 does not, hence the uneven bounds. 738.0 gives 738, 738.5 gives none, and
// NaN gives none because it differs from itself.
std::optional<std::int64_t> integral(std::optional<double> value) {
    if (!value || *value != std::trunc(*value) || *value < -0x1p63 || *value >= 0x1p63)
        return std::nullopt;
    return std::int64_t(*value);
}

} // namespace

std::optional<std::vector<PositionRecord>> PositionsReader::read(std::string_view text) {
    PositionsReader reader;
    bool parsed = nlohmann::json::sax_parse(text, &reader);
    // A parse that fails late also discards the records built before the error.
    if (!parsed || !reader.sawRoot_ || !reader.success_ || !reader.payloadIsObject_ ||
        !reader.planesIsObject_)
        return std::nullopt;
    return std::move(reader.records_);
}

// At most one argument is set. Null, arrays and nested objects pass none at all, so a member of
// the wrong type becomes unset: "lat": "51" clears lat_.
void PositionsReader::scalar(std::optional<double> number, const string_t *text, std::optional<bool> flag) {
    // A reply that is a bare value opens no frame; sawRoot_ stays false and read() refuses it.
    if (frames_.empty())
        return;
    switch (frames_.back()) {
    case Frame::root:
        if (key_ == "success")
            success_ = flag.value_or(false);
        else if (key_ == "payload")
            payloadIsObject_ = false;
        return;
    case Frame::payload:
        if (key_ == "planes")
            planesIsObject_ = false;
        return;
    case Frame::record:
        break;
    default:
        return;
    }
    // A member given twice counts as its last value, as in a document tree.
    auto textValue = [&]() -> std::optional<std::string> {
        return text ? std::optional(*text) : std::nullopt;
    };
    // Numbers must arrive as JSON numbers, except mtime, which is read only from text: an unquoted
    // mtime stays unset and costs the whole record.
    if (key_ == "lat")
        lat_ = finite(number);
    else if (key_ == "lon")
        lon_ = finite(number);
    else if (key_ == "altitude")
        altitude_ = finite(number);
    else if (key_ == "speed")
        speed_ = finite(number);
    else if (key_ == "heading")
        heading_ = finite(number);
    else if (key_ == "mtime")
        mtime_ = text ? qz::parseNumber<double>(*text) : std::nullopt;
    else if (key_ == "vert_rate")
        record_.vertRate = finite(number);
    else if (key_ == "model")
        record_.model = integral(number);
    else if (key_ == "flight_number")
        record_.flightNumber = textValue();
    else if (key_ == "route")
        record_.route = textValue();
    else if (key_ == "callsign")
        record_.callsign = textValue();
    else if (key_ == "reg")
        record_.registration = textValue();
}

void PositionsReader::finishRecord() {
    // The test is for presence, not for zero: a speed of 0 passes. The members stored directly in
    // record_ may be missing.
    if (!lat_ || !lon_ || !altitude_ || !speed_ || !heading_ || !mtime_ ||
        !FlightDataDecoder::isPlace(*lat_, *lon_))
        return;
    record_.lat = *lat_;
    record_.lon = *lon_;
    record_.altitude = *altitude_;
    record_.speed = *speed_;
    record_.heading = *heading_;
    record_.mtime = *mtime_;
    // This leaves record_ moved from; start_object() assigns a fresh one before the next record.
    records_.push_back(std::move(record_));
}

bool PositionsReader::null() {
    scalar(std::nullopt, nullptr, std::nullopt);
    return true;
}

bool PositionsReader::boolean(bool value) {
    scalar(std::nullopt, nullptr, value);
    return true;
}

bool PositionsReader::number_integer(std::int64_t value) {
    scalar(double(value), nullptr, std::nullopt);
    return true;
}

bool PositionsReader::number_unsigned(std::uint64_t value) {
    scalar(double(value), nullptr, std::nullopt);
    return true;
}

bool PositionsReader::number_float(double value, const string_t &) {
    scalar(value, nullptr, std::nullopt);
    return true;
}

bool PositionsReader::string(string_t &value) {
    scalar(std::nullopt, &value, std::nullopt);
    return true;
}

bool PositionsReader::binary(binary_t &) {
    scalar(std::nullopt, nullptr, std::nullopt);
    return true;
}

bool PositionsReader::start_object(std::size_t) {
    if (frames_.empty()) {
        sawRoot_ = true;
        frames_.push_back(Frame::root);
        return true;
    }
    // key_ still names the member being opened. Inside an array it is stale, but the parent frame
    // is then ignored and no branch looks at it.
    Frame parent = frames_.back(), frame = Frame::ignored;
    if (parent == Frame::root && key_ == "payload") {
        payloadIsObject_ = true;
        frame = Frame::payload;
    } else if (parent == Frame::payload && key_ == "planes") {
        planesIsObject_ = true;
        frame = Frame::planes;
    } else if (parent == Frame::planes) {
        // The members of "planes" are named by data type. A name that is no number leaves
        // dataType_ empty, and the aircraft under it are ignored.
        dataType_ = qz::parseNumber<std::int64_t>(key_);
        frame = Frame::group;
    } else if (parent == Frame::group && dataType_) {
        record_ = PositionRecord{};
        record_.identifier = key_;
        record_.dataType = *dataType_;
        // Without this, a member missing here would be filled in from the aircraft before.
        lat_ = lon_ = altitude_ = speed_ = heading_ = mtime_ = std::nullopt;
        frame = Frame::record;
    } else {
        // Must run before the push, as scalar() looks at the parent's frame.
        scalar(std::nullopt, nullptr, std::nullopt);
    }
    frames_.push_back(frame);
    return true;
}

bool PositionsReader::start_array(std::size_t) {
    if (!frames_.empty())
        scalar(std::nullopt, nullptr, std::nullopt);
    // Arrays get a frame too, so that end_array() has one to pop.
    frames_.push_back(Frame::ignored);
    return true;
}

bool PositionsReader::end_object() {
    if (frames_.back() == Frame::record)
        finishRecord();
    frames_.pop_back();
    return true;
}

bool PositionsReader::end_array() {
    frames_.pop_back();
    return true;
}

bool PositionsReader::key(string_t &value) {
    key_ = std::move(value);
    return true;
}

bool PositionsReader::parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) {
    return false;
}

} // namespace quorza
