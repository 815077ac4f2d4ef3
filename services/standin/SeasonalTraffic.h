#pragma once

#include "FlightDataConfig.h"
#include "SantaRoute.h"
#include "TrafficSource.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace qz {

// Another source's traffic, with Santa's sleigh added as one more flight of data type 98 while
// the options say so: it flies his route on the night of 24 December and waits at the North Pole
// the rest of the festive season.
class SeasonalTraffic : public TrafficSource {
public:
    static constexpr int SLEIGH_DATA_TYPE = 98;
    static constexpr const char *SLEIGH_IDENTIFIER = "5a2412";
    static constexpr const char *SLEIGH_CALLSIGN = "SANTA1";
    static constexpr const char *SLEIGH_FLIGHT_NUMBER = "HO2412";
    static constexpr const char *SLEIGH_REGISTRATION = "N0RTH";

    // `cities` gives the candidate stops of a year's night; it is asked once per year.
    using CityList = std::function<std::vector<SantaCity>(int year)>;
    SeasonalTraffic(std::shared_ptr<TrafficSource> traffic, SantaOptions options, CityList cities);

    std::vector<TrafficAircraft> aircraft(double now) override;
    std::optional<nlohmann::json> metadata(std::string_view identifier, double now) override;
    std::optional<std::vector<TrafficPathPoint>> flightPath(std::string_view identifier, double now) override;

    // Whether the sleigh flies at `now`.
    bool sleighListed(double now) const;
    // The route of the night in question at `now`.
    std::shared_ptr<const SantaRoute> route(double now);

private:
    std::shared_ptr<TrafficSource> traffic_;
    SantaOptions options_;
    CityList cities_;
    std::mutex mutex_;
    std::map<int, std::shared_ptr<const SantaRoute>> routes_;
};

} // namespace qz
