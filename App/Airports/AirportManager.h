#pragma once

#include "Airports/Airport.h"
#include "Math/Vector3.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz {
class Bundle;
class Map;
class QZMapView;
} // namespace qz

namespace quorza {

// The program's airport catalogue, keyed by IATA code, and the ground plans of the airports near the
// camera. Main thread only.
class AirportManager {
public:
    // Plans load while the eye is closer than this, in metres.
    static constexpr double GEOMETRY_LOAD_DISTANCE = 100000;
    // After this many failed loads an airport's plan is not tried again.
    static constexpr int MAX_FAILED_LOAD_ATTEMPTS = 2;

    static AirportManager &shared();
    // Reads its data and plans from `bundle`, which must outlive it.
    explicit AirportManager(const qz::Bundle &bundle);

    // Reads the resource airports.json; an unreadable file leaves the catalogue empty.
    void loadAirports();
    // The rows of an airport data file; text that is not a JSON array adds nothing.
    void loadAirports(std::string_view json);

    const std::unordered_map<std::string, std::shared_ptr<Airport>> &airports() const { return airports_; }
    std::shared_ptr<Airport> airport(const std::string &iata) const;
    const std::vector<std::shared_ptr<Airport>> &airportsWithGeometry() const {
        return airportsWithGeometry_;
    }

    // "LHR-JFK" becomes "London (LHR) - New York (JFK)".
    std::string formattedRoute(const std::optional<std::string> &route) const;

    // Loads the plans of airports the eye comes within 100 km of and drops those it leaves.
    void updateAirportGeometry(qz::QZMapView &mapView, const qz::Vector3 &eye);
    void updateAirportGeometry(qz::Map &map, const qz::Vector3 &eye);

private:
    const qz::Bundle &bundle_;
    std::unordered_map<std::string, std::shared_ptr<Airport>> airports_;
    std::vector<std::shared_ptr<Airport>> airportsWithGeometry_;
};

} // namespace quorza
