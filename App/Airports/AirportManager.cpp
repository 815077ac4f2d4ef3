/*
 * Fills the airport catalogue from JSON rows, then answers lookups and route texts from it and
 * keeps ground plans loaded around the eye. Airports with a shipped plan are also held in a second
 * list that shares the same instances, so the distance check walks only those. Loading has to come
 * first: until then lookups find nothing and no plan is considered. Each airport carries its own
 * plan and failure count between updates.
 */
#include "Airports/AirportManager.h"

#include "Airports/AirportGeometryList.h"
#include "Geometry/OSMVectorDataHelper.h"
#include "Map.h"
#include "Math/Constants.h"
#include "Math/GlobeProjection.h"
#include "Platform/Bundle.h"
#include "Platform/QZMapView.h"
#include "Renderer/Geometry/PolygonExtrusionMesh.h"
#include "Support/Log.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace quorza {

namespace {

// The highest index read from a row is 9.
constexpr std::size_t ROW_ITEMS = 10;

std::optional<std::string> optionalText(const nlohmann::json &item) {
    if (!item.is_string())
        return std::nullopt;
    return item.get<std::string>();
}

// Decimal degrees as text, whatever the process locale.
std::optional<double> degrees(const nlohmann::json &item) {
    if (!item.is_string())
        return std::nullopt;
    const auto &text = item.get_ref<const std::string &>();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the end of the text rejects input such as "51.5N". The finite test is needed
    // because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Rows that lack a required item are skipped.
std::shared_ptr<Airport> airportFromRow(const nlohmann::json &row) {
    // The array and size tests come first, since indexing a constant JSON array past its end is
    // undefined.
    if (!row.is_array() || row.size() < ROW_ITEMS || !row[3].is_string() || !row[0].is_string() ||
        !row[7].is_string() || !row[9].is_string())
        return nullptr;
    const auto lat = degrees(row[5]);
    const auto lon = degrees(row[6]);
    if (!lat || !lon)
        return nullptr;
    // The columns do not follow the constructor's order: item 4 is the ICAO code and item 3 the
    // IATA code. Flags are text, and anything other than "1" counts as false.
    return std::make_shared<Airport>(row[0].get<std::string>(), optionalText(row[1]), optionalText(row[2]),
                                     optionalText(row[4]), row[3].get<std::string>(),
                                     qz::LatLon(*lat, *lon, Airport::POSITION_HEIGHT), row[7] == "1",
                                     row[9] == "1");
}

bool hasGeometry(const std::string &iata) {
    // Binary search depends on the list staying sorted; a code out of order could be missed.
    return std::binary_search(AIRPORTS_GEOMETRY_IATA_LIST.begin(), AIRPORTS_GEOMETRY_IATA_LIST.end(), iata);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return std::string(text.substr(first, last - first + 1));
}

std::string upper(std::string text) {
    // The unsigned parameter matters because toupper is undefined for negative character values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

AirportManager &AirportManager::shared() {
    // Created on the first call, with an empty catalogue; loadAirports() has to be called
    // separately.
    static AirportManager manager(qz::Bundle::main());
    return manager;
}

AirportManager::AirportManager(const qz::Bundle &bundle) : bundle_(bundle) {}

void AirportManager::loadAirports() {
    const auto file = bundle_.url("airports", "json");
    if (!file)
        return;
    std::ifstream in(*file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened does not set the bad bit; it leaves the text empty, which the
    // parser then rejects.
    if (in.bad())
        return;
    loadAirports(text);
}

void AirportManager::loadAirports(std::string_view json) {
    const auto rows = nlohmann::json::parse(json, nullptr, false);
    if (!rows.is_array())
        return;
    for (const auto &row : rows) {
        auto airport = airportFromRow(row);
        if (!airport)
            continue;
        const std::string iata = *airport->iata;
        // For a new code this inserts a null pointer, which is filled at the end of the pass.
        // Until then it still holds the earlier airport of a repeated code, which the search below
        // needs.
        auto &stored = airports_[iata];
        if (hasGeometry(iata)) {
            // A repeated code replaces its airport in place: two airports loading one plan under one
            // mesh id would remove each other's plan.
            const auto previous =
                std::find(airportsWithGeometry_.begin(), airportsWithGeometry_.end(), stored);
            if (stored && previous != airportsWithGeometry_.end())
                *previous = airport;
            else
                airportsWithGeometry_.push_back(airport);
        }
        stored = std::move(airport);
    }
}

std::shared_ptr<Airport> AirportManager::airport(const std::string &iata) const {
    const auto found = airports_.find(iata);
    return found == airports_.end() ? nullptr : found->second;
}

std::string AirportManager::formattedRoute(const std::optional<std::string> &route) const {
    if (!route || route->empty())
        return QCoreApplication::translate("AirportManager", "Unknown route").toStdString();
    std::string result;
    std::string_view rest = *route;
    while (!rest.empty()) {
        const auto dash = rest.find('-');
        const std::string_view piece = rest.substr(0, dash);
        // For "LHR-JFK" the first pass takes "LHR" and leaves "JFK"; the second finds no dash,
        // takes the remainder and empties it, which ends the loop.
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
        if (piece.empty())
            continue;
        const std::string code = trimmed(piece);
        if (!result.empty())
            result += " - ";
        // A known airport without a city shows its code alone. An unknown code such as "abc" is
        // kept as "ABC" instead of being dropped.
        if (const auto found = airport(code)) {
            const std::string codeText = found->iata.value_or("N/A");
            result += found->city ? *found->city + " (" + codeText + ")" : codeText;
        } else {
            result += upper(code);
        }
    }
    return result;
}

void AirportManager::updateAirportGeometry(qz::QZMapView &mapView, const qz::Vector3 &eye) {
    updateAirportGeometry(mapView.map(), eye);
}

void AirportManager::updateAirportGeometry(qz::Map &map, const qz::Vector3 &eye) {
    // World positions are scaled, so the limit is converted once to be comparable with the
    // distances.
    const double limit = GEOMETRY_LOAD_DISTANCE * qz::METER_SCALE;
    for (const auto &airport : airportsWithGeometry_) {
        if (airport->failedLoadAttempts > MAX_FAILED_LOAD_ATTEMPTS)
            continue;
        const double distance = map.projection()->latLonToWorldPosition(airport->position).distance(eye);
        // The two branches act only when the plan's presence disagrees with the distance, so an
        // airport that stays on one side of the limit is not loaded or dropped again.
        if (distance >= limit && airport->geometry) {
            // The map lets go of the mesh before it is destroyed, so it does not keep a destroyed
            // one. Clearing the pointer afterwards is what allows a later reload.
            map.removePersistentMesh(*airport->iata);
            airport->geometry->destroy();
            airport->geometry = nullptr;
        } else if (distance < limit && !airport->geometry) {
            airport->geometry =
                OSMVectorDataHelper::loadAirportGeometry(map, *map.projection(), *airport->iata, bundle_);
            // The message appears once per airport: with a limit of 2 the third failure passes it,
            // and the check at the top of the loop skips the airport from then on. A successful
            // load does not reset the count.
            if (!airport->geometry && ++airport->failedLoadAttempts > MAX_FAILED_LOAD_ATTEMPTS)
                qz::qzLog("Failed to load airport geometry: " + airport->name);
        }
    }
}

} // namespace quorza
