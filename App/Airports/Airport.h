#pragma once

#include "Math/LatLon.h"

#include <memory>
#include <optional>
#include <string>

namespace qz {
class Mesh;
}

namespace quorza {

// One airport of the catalogue; the catalogue and its users share the same instance.
class Airport {
public:
    // Airports stand this far above the ellipsoid, so their labels clear the ground.
    static constexpr double POSITION_HEIGHT = 0.125;

    Airport(std::string name, std::optional<std::string> city, std::optional<std::string> country,
            std::optional<std::string> icao, std::optional<std::string> iata, qz::LatLon position,
            bool major = true, bool display = true)
        : name(std::move(name)), city(std::move(city)), country(std::move(country)), icao(std::move(icao)),
          iata(std::move(iata)), position(position), major(major), display(display) {}

    std::string name;
    std::optional<std::string> city;
    std::optional<std::string> country;
    std::optional<std::string> icao;
    std::optional<std::string> iata;
    qz::LatLon position;
    // A large airport: a bigger label.
    bool major;
    // Gets a label on the map.
    bool display;
    int failedLoadAttempts = 0;
    // The ground plan while it is in the map.
    std::shared_ptr<qz::Mesh> geometry;
};

} // namespace quorza
