#include "FlightDataDecoder.h"

#include "Platform/JSONValue.h"
#include "Support/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorza {

using qz::operator>>;

namespace {

constexpr double FEET_TO_METRES = 0.3048;

std::optional<nlohmann::json> parse(FlightDataDecoder::Bytes body, bool logErrors) {
    if (qz::JSONNestsDeeperThan({reinterpret_cast<const char *>(body.data()), body.size()},
                                FlightDataDecoder::MAX_NESTING)) {
        if (logErrors)
            qz::qzLog("Error the reply nests deeper than " + std::to_string(FlightDataDecoder::MAX_NESTING));
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(body.begin(), body.end());
    } catch (const nlohmann::json::exception &error) {
        if (logErrors)
            qz::qzLog(std::string("Error ") + error.what());
        return std::nullopt;
    }
}

std::optional<nlohmann::json> acceptedPayload(std::optional<nlohmann::json> document) {
    if (!document || !document->is_object())
        return std::nullopt;
    auto success = document->find("success");
    auto payload = document->find("payload");
    if (success == document->end() || !success->is_boolean() || !success->get<bool>() ||
        payload == document->end())
        return std::nullopt;
    return std::move(*payload);
}

template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A finite JSON number; numbers sent as strings count as missing.
std::optional<double> finite(const nlohmann::json &object, const char *key) {
    auto value = qz::JSONMember(object, key) >> [](const nlohmann::json &v) {
        return qz::JSONScalar(v);
    };
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<std::string> text(const nlohmann::json &object, const char *key) {
    return qz::JSONMember(object, key) >> [](const nlohmann::json &v) {
        return qz::JSONString(v);
    };
}

bool isPlace(double lat, double lon) {
    return std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

std::optional<PositionRecord> positionRecord(std::int64_t dataType, const std::string &identifier,
                                             const nlohmann::json &record) {
    PositionRecord position;
    auto lat = finite(record, "lat"), lon = finite(record, "lon"), altitude = finite(record, "altitude"),
         speed = finite(record, "speed"), heading = finite(record, "heading");
    auto mtime = text(record, "mtime") >> [](const std::string &t) {
        return parseNumber<double>(t);
    };
    if (!lat || !lon || !altitude || !speed || !heading || !mtime || !std::isfinite(*mtime) ||
        !isPlace(*lat, *lon))
        return std::nullopt;
    position.identifier = identifier;
    position.dataType = dataType;
    position.lat = *lat;
    position.lon = *lon;
    position.altitude = *altitude;
    position.speed = *speed;
    position.heading = *heading;
    position.mtime = *mtime;
    position.vertRate = finite(record, "vert_rate");
    position.model = qz::JSONMember(record, "model") >> [](const nlohmann::json &v) {
        return qz::JSONInt(v);
    };
    position.flightNumber = text(record, "flight_number");
    position.route = text(record, "route");
    position.callsign = text(record, "callsign");
    position.registration = text(record, "reg");
    return position;
}

// Entry `index` of a point when it is a finite number.
std::optional<double> entry(const nlohmann::json &point, std::size_t index) {
    if (index >= point.size() || !point[index].is_number())
        return std::nullopt;
    double value = point[index].get<double>();
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<nlohmann::json> FlightDataDecoder::payload(Bytes body) {
    return acceptedPayload(parse(body, false));
}

std::optional<std::vector<PositionRecord>> FlightDataDecoder::positions(Bytes body) {
    auto reply = payload(body);
    auto planes = reply ? qz::JSONMember(*reply, "planes") : std::nullopt;
    if (!planes || !planes->get().is_object())
        return std::nullopt;
    std::vector<PositionRecord> records;
    for (const auto &[typeKey, group] : planes->get().items()) {
        auto dataType = parseNumber<std::int64_t>(typeKey);
        if (!dataType || !group.is_object())
            continue;
        for (const auto &[identifier, record] : group.items())
            if (auto position = positionRecord(*dataType, identifier, record))
                records.push_back(std::move(*position));
    }
    return records;
}

std::optional<nlohmann::json> FlightDataDecoder::metadata(Bytes body) {
    auto reply = acceptedPayload(parse(body, true));
    if (!reply || !reply->is_object())
        return std::nullopt;
    return reply;
}

std::optional<std::vector<FlightPathPoint>> FlightDataDecoder::flightPath(Bytes body) {
    auto reply = payload(body);
    if (!reply || !reply->is_array())
        return std::nullopt;
    std::vector<FlightPathPoint> points;
    for (const auto &point : *reply) {
        if (!point.is_array())
            continue;
        auto lat = entry(point, 0), lon = entry(point, 1), altitude = entry(point, 2), ts = entry(point, 6);
        if (!lat || !lon || !altitude || !ts || !isPlace(*lat, *lon))
            continue;
        double feet = std::max(*altitude, 0.0);
        qz::LatLon coordinate(*lat, *lon, feet * FEET_TO_METRES);
        if (!points.empty() && points.back().coordinate == coordinate)
            continue;
        points.push_back({coordinate, feet, entry(point, 3), entry(point, 4), entry(point, 5), *ts});
    }
    return points;
}

} // namespace quorza
