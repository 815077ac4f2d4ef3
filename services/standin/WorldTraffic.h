#pragma once

#include "AirlineCatalogue.h"
#include "AirportCatalogue.h"
#include "TimeZoneFile.h"
#include "TrafficSource.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

namespace qz {

struct WorldTrafficOptions {
    // Aircraft in the air (or taxiing) at any moment, roughly.
    int aircraftCount = 20000;
    std::uint64_t seed = 2026;

    static constexpr int MAX_AIRCRAFT = 200000;
};

// Scheduled flights between real airports by real airlines, worked out from the seed and the
// clock alone: the same seed and time always give the same sky. Each aircraft "slot" flies one
// leg per period of its class (local, short, medium or long haul); a leg is a function of the
// slot and the period's index, so any moment is found without replaying the past.
class WorldTraffic : public TrafficSource {
public:
    WorldTraffic(AirportCatalogue airports, AirlineCatalogue airlines, WorldTrafficOptions options = {});
    ~WorldTraffic() override;

    std::vector<TrafficAircraft> aircraft(double now) override;
    std::optional<nlohmann::json> metadata(std::string_view identifier, double now) override;
    std::optional<std::vector<TrafficPathPoint>> flightPath(std::string_view identifier, double now) override;

    std::size_t slotCount() const;

    enum class FlightClass { local, shortHaul, mediumHaul, longHaul };
    struct Leg;

private:
    struct Slot;
    struct State;

    Leg makeLeg(std::size_t slotIndex, FlightClass flightClass, double periodStart, double period,
                std::int64_t legIndex) const;
    // The leg slot `index` flies in the period containing `now`; under mutex_.
    const Leg &legAt(std::size_t index, double now);
    std::optional<std::size_t> slotOf(std::string_view identifier) const;
    // The leg behind an identifier that is listed at `now`, or null; under mutex_.
    const Leg *listedLeg(std::string_view identifier, double now);
    State stateAt(const Leg &leg, double time) const;
    TrafficAircraft report(const Leg &leg, double now) const;
    std::int32_t offsetOf(const SimAirport &airport, double time);

    int pickAirport(std::uint64_t random, bool largeOnly) const;
    int pickAirline(std::uint64_t random, const SimAirport &origin, const SimAirport &destination) const;

    AirportCatalogue airports_;
    AirlineCatalogue airlines_;
    WorldTrafficOptions options_;
    std::vector<double> cumulativeWeight_, cumulativeLargeWeight_;
    // Airports 150 to 1000 km from each airport.
    std::vector<std::vector<int>> shortHaulNeighbours_;
    std::map<std::string, std::vector<int>> airlinesByCountry_;

    std::mutex mutex_;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::optional<TimeZoneFile>> zones_;
};

} // namespace qz
