/*
 * Turns raw reply bytes into JSON payloads, position records or flight path points, keeping no
 * state between calls. Metadata and flight paths are parsed into a tree by parse and then
 * unwrapped by acceptedPayload, while positions go straight to the streaming reader. Failure at
 * any stage comes back as an empty optional, not as an exception from the parser.
 */
#include "FlightDataDecoder.h"

#include "Platform/JSONValue.h"
#include "PositionsReader.h"
#include "Support/Log.h"
#include "Support/TextNumber.h"
#include "Units.h"

#include <algorithm>
#include <cmath>

namespace quorza {

using qz::operator>>;

namespace {

std::optional<nlohmann::json> parse(FlightDataDecoder::Bytes body, bool logErrors) {
    // The depth is checked on the raw text, before the parser builds a tree from it.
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
    // Moves the payload out of the local document, which saves copying a possibly large tree.
    return std::move(*payload);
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

bool FlightDataDecoder::isPlace(double lat, double lon) {
    // Both edges are included, and NaN fails the comparisons, so it is no place.
    return std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

std::optional<std::vector<PositionRecord>> FlightDataDecoder::positions(Bytes body) {
    // Streamed: no tree is built, so depth costs only the reader's small stack.
    return PositionsReader::read({reinterpret_cast<const char *>(body.data()), body.size()});
}

std::optional<nlohmann::json> FlightDataDecoder::metadata(Bytes body) {
    // Logging covers only parse failures: a well-formed reply whose "success" is false is refused
    // silently.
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
        // These four entries are required; speed, heading and vertical rate (entries 3 to 5) may
        // be absent and the point is still kept.
        if (!lat || !lon || !altitude || !ts || !isPlace(*lat, *lon))
            continue;
        double feet = std::max(*altitude, 0.0);
        qz::LatLon coordinate(*lat, *lon, feet * FEET_TO_METRES);
        // Only the last kept point is compared, so a path that comes back to an earlier place
        // after leaving it keeps both points.
        if (!points.empty() && points.back().coordinate == coordinate)
            continue;
        points.push_back({coordinate, feet, entry(point, 3), entry(point, 4), entry(point, 5), *ts});
    }
    return points;
}

} // namespace quorza
