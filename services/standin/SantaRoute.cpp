#include "SantaRoute.h"

#include "Math/Constants.h"
#include "Math/LatLon.h"
#include "Platform/Location/PlaceDatabase.h"
#include "TimeZoneFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>

namespace qz {

namespace {

constexpr double KNOT = 1852.0 / 3600;
constexpr double SLEIGH_SPEED = SantaRoute::SLEIGH_SPEED_KNOTS * KNOT;
// Of two big cities closer than this only the bigger is a stop: a sweep over a metropolis, not
// over each of its suburbs.
constexpr double THINNING_DISTANCE = 150'000;
// A city takes its nearest airport's zone only from this close.
constexpr double ZONE_AIRPORT_DISTANCE = 300'000;
// Each hop climbs by this much per kilometre, within these bounds.
constexpr double CLIMB_FEET_PER_KM = 8;
constexpr double MIN_HOP_CLIMB_FEET = 1500;
constexpr double MAX_HOP_CLIMB_FEET = 20000;
constexpr double SECONDS_PER_HOUR = 3600;

LatLon position(const SantaStop &stop) {
    return {stop.latitude, stop.longitude};
}

LatLon position(const SantaCity &city) {
    return {city.latitude, city.longitude};
}

SantaStop pole(double time) {
    return {"North Pole", "", SantaRoute::POLE_LATITUDE, 0, time};
}

// The night is planned on a grid: each city may be passed at its midnight or a whole number of
// slots before or after it.
constexpr double SLOT = 5 * 60;
constexpr int SLOTS_EACH_SIDE = int(SantaRoute::MIDNIGHT_WINDOW / SLOT);
// What a city counts for: one, one more for every this many people, and more again for the
// biggest city of its country.
constexpr double POPULATION_PER_POINT = 2'000'000;
constexpr double BIGGEST_CITY_POINTS = 2;
// The share of a city's count lost by passing it at the edge of its window rather than at
// midnight, and what a hop at the top speed rather than at sleigh speed costs: less than a city,
// so a city more always wins.
constexpr double OFF_MIDNIGHT_SHARE = 0.2;
constexpr double HASTE_COST = 0.2;
// No hop takes longer: the longest gap between big cities' midnights is the Atlantic's.
constexpr double LONGEST_HOP = 4 * SECONDS_PER_HOUR;

// Passing a city `slot` slots after its midnight, in seconds from 25 December 00:00 UTC.
struct Visit {
    std::size_t city = 0;
    int slot = 0;
    double time = 0;
};

// Finds the night that counts the most: a longest path through every possible visit, zone by zone
// from east to west, through a zone either southward or northward.
class NightPlanner {
public:
    explicit NightPlanner(const std::vector<SantaCity> &cities) : cities_(cities) {
        const std::size_t count = cities.size();
        std::map<std::string, std::size_t> biggest;
        for (std::size_t city = 0; city < count; ++city) {
            worth_.push_back(1 + cities[city].population / POPULATION_PER_POINT);
            auto [found, added] = biggest.emplace(cities[city].country, city);
            if (!added && cities[found->second].population < cities[city].population)
                found->second = city;
        }
        for (const auto &[country, city] : biggest)
            worth_[city] += BIGGEST_CITY_POINTS;
        distances_.resize(count * count);
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = a + 1; b < count; ++b)
                distances_[a * count + b] = distances_[b * count + a] =
                    position(cities[a]).distanceFrom(position(cities[b]));
        for (std::size_t city = 0; city < count; ++city)
            for (int slot = -SLOTS_EACH_SIDE; slot <= SLOTS_EACH_SIDE; ++slot)
                visits_.push_back({city, slot, slot * SLOT - cities[city].utcOffset});
        std::stable_sort(visits_.begin(), visits_.end(),
                         [](const Visit &a, const Visit &b) { return a.time < b.time; });
    }

    // The night as its visits in time order.
    std::vector<Visit> plan() const {
        // The best night that ends with each visit while sweeping southward (even) or northward
        // (odd), and the state before it in that night.
        struct State {
            double score = 0;
            std::ptrdiff_t previous = -1;
        };
        std::vector<State> states(visits_.size() * 2);
        auto improve = [&](std::size_t state, std::size_t from, double gain) {
            if (states[from].score + gain > states[state].score)
                states[state] = {states[from].score + gain, std::ptrdiff_t(from)};
        };
        std::size_t earliest = 0, sameTime = 0;
        for (std::size_t to = 0; to < visits_.size(); ++to) {
            const Visit &next = visits_[to];
            const SantaCity &b = cities_[next.city];
            const double worth = value(next);
            states[2 * to].score = states[2 * to + 1].score = worth;
            while (visits_[earliest].time < next.time - LONGEST_HOP)
                ++earliest;
            while (visits_[sameTime].time < next.time)
                ++sameTime;
            for (std::size_t from = earliest; from < sameTime; ++from) {
                const Visit &last = visits_[from];
                const SantaCity &a = cities_[last.city];
                if (a.utcOffset < b.utcOffset || last.city == next.city)
                    continue;
                const double duration = next.time - last.time;
                const double distance = distances_[last.city * cities_.size() + next.city];
                if (distance > duration * MAX_SPEED)
                    continue;
                const double haste =
                    std::max(0.0, distance / duration - SLEIGH_SPEED) / (MAX_SPEED - SLEIGH_SPEED);
                const double gain = worth - HASTE_COST * haste;
                if (a.utcOffset > b.utcOffset) {
                    const std::size_t best =
                        states[2 * from].score >= states[2 * from + 1].score ? 2 * from : 2 * from + 1;
                    improve(2 * to, best, gain);
                    improve(2 * to + 1, best, gain);
                } else if (b.latitude < a.latitude) {
                    improve(2 * to, 2 * from, gain);
                } else if (b.latitude > a.latitude) {
                    improve(2 * to + 1, 2 * from + 1, gain);
                }
            }
        }
        std::vector<Visit> night;
        auto state = std::max_element(states.begin(), states.end(),
                                      [](const State &x, const State &y) { return x.score < y.score; });
        for (std::ptrdiff_t at = state - states.begin(); state != states.end() && at >= 0;
             at = states[std::size_t(at)].previous)
            night.push_back(visits_[std::size_t(at) / 2]);
        std::reverse(night.begin(), night.end());
        return night;
    }

private:
    static constexpr double MAX_SPEED = SantaRoute::MAX_SPEED_KNOTS * KNOT;

    double value(const Visit &visit) const {
        return worth_[visit.city] * (1 - OFF_MIDNIGHT_SHARE * std::abs(visit.slot) / SLOTS_EACH_SIDE);
    }

    const std::vector<SantaCity> &cities_;
    std::vector<double> worth_;
    // Between every two cities, in metres, row by row.
    std::vector<double> distances_;
    // Every city at every slot, in time order.
    std::vector<Visit> visits_;
};

std::int32_t utcOffset(const SantaCity &city, const std::vector<SimAirport> &airports, double time,
                       std::unordered_map<std::string, std::optional<TimeZoneFile>> &zones) {
    const SimAirport *nearest = nullptr;
    double nearestDistance = ZONE_AIRPORT_DISTANCE;
    for (const SimAirport &airport : airports) {
        if (airport.zone.empty())
            continue;
        const double distance = position(city).distanceFrom({airport.latitude, airport.longitude});
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &airport;
        }
    }
    if (nearest) {
        auto found = zones.find(nearest->zone);
        if (found == zones.end())
            found = zones.emplace(nearest->zone, TimeZoneFile::named(nearest->zone)).first;
        if (found->second)
            return found->second->offsetAt(time);
    }
    // The zone its longitude would have.
    return std::int32_t(std::lround(city.longitude / 15) * SECONDS_PER_HOUR);
}

} // namespace

double SantaRoute::christmasUTC(int year) {
    using namespace std::chrono;
    const sys_days day{std::chrono::year{year} / December / 25};
    return double(duration_cast<seconds>(day.time_since_epoch()).count());
}

int SantaRoute::nightYear(double time) {
    using namespace std::chrono;
    const sys_days day = floor<days>(sys_seconds(seconds(std::int64_t(std::floor(time)))));
    const year_month_day date(day);
    return int(date.year()) - (unsigned(date.month()) <= 6 ? 1 : 0);
}

std::vector<SantaCity> SantaRoute::cities(const PlaceDatabase &places,
                                          const std::vector<SimAirport> &airports, int year) {
    std::vector<SantaCity> cities;
    std::unordered_map<std::string, std::optional<TimeZoneFile>> zones;
    // Christmas Eve noon: the offset that holds that night.
    const double eve = christmasUTC(year) - 12 * SECONDS_PER_HOUR;
    for (const auto &place : places.placesOfPopulation(MIN_POPULATION)) {
        const LatLon location = place.placemark.location.value_or(LatLon());
        if (std::any_of(cities.begin(), cities.end(), [&](const SantaCity &kept) {
                return position(kept).distanceFrom(location) < THINNING_DISTANCE;
            }))
            continue;
        SantaCity city{place.placemark.name.value_or(""),
                       place.placemark.country.value_or(""),
                       location.lat(),
                       location.lon(),
                       place.population,
                       0};
        city.utcOffset = utcOffset(city, airports, eve, zones);
        cities.push_back(std::move(city));
    }
    return cities;
}

SantaRoute::SantaRoute(std::vector<SantaCity> cities, int year) {
    const double christmas = christmasUTC(year);
    for (const Visit &visit : NightPlanner(cities).plan()) {
        const SantaCity &city = cities[visit.city];
        stops_.push_back({city.name, city.country, city.latitude, city.longitude, christmas + visit.time});
    }
    if (stops_.empty()) {
        stops_ = {pole(christmas - 12 * SECONDS_PER_HOUR), pole(christmas + 12 * SECONDS_PER_HOUR)};
        return;
    }
    const SantaStop home = pole(0);
    const double out = position(home).distanceFrom(position(stops_.front())) / SLEIGH_SPEED;
    const double back = position(stops_.back()).distanceFrom(position(home)) / SLEIGH_SPEED;
    stops_.insert(stops_.begin(), pole(stops_.front().time - out));
    stops_.push_back(pole(stops_.back().time + back));
}

TrafficPathPoint SantaRoute::at(double time) const {
    if (time <= departure() || time >= arrival())
        return {POLE_LATITUDE, 0, 0, 0, 0, 0, time};
    const auto next = std::upper_bound(stops_.begin(), stops_.end(), time,
                                       [](double t, const SantaStop &stop) { return t < stop.time; });
    const SantaStop &from = *(next - 1), &to = *next;
    const double duration = to.time - from.time;
    const double progress = duration > 0 ? (time - from.time) / duration : 1;
    const LatLon a = position(from), b = position(to);
    const double distance = a.distanceFrom(b);
    // Slow over each city, fastest half way (smoothstep).
    const double travelled = progress * progress * (3 - 2 * progress);
    const LatLon here = a.interpolate(b, travelled);
    const double heading = travelled < 1 ? here.headingToFaceCoordinate(b) : a.headingToFaceCoordinate(b);

    // Down to the rooftops at every city, on the ground at the pole, and up in between.
    const double fromAltitude = &from == &stops_.front() ? 0 : STOP_ALTITUDE_FEET;
    const double toAltitude = &to == &stops_.back() ? 0 : STOP_ALTITUDE_FEET;
    const double climb =
        std::clamp(distance / 1000 * CLIMB_FEET_PER_KM, MIN_HOP_CLIMB_FEET, MAX_HOP_CLIMB_FEET);
    const double pi = std::numbers::pi;
    const double altitude =
        fromAltitude + (toAltitude - fromAltitude) * progress + climb * std::sin(pi * progress);
    const double minutes = duration / 60;
    const double verticalRate =
        minutes > 0 ? ((toAltitude - fromAltitude) + climb * pi * std::cos(pi * progress)) / minutes : 0;
    const double speed = duration > 0 ? distance * 6 * progress * (1 - progress) / duration / KNOT : 0;
    return {here.lat(),
            here.lon(),
            std::round(altitude),
            std::round(speed),
            std::fmod(heading + 360, 360),
            std::round(verticalRate),
            time};
}

std::vector<TrafficPathPoint> SantaRoute::path(double time) const {
    if (time <= departure() || time >= arrival())
        return {at(time), at(time - 60), at(time - 120)};
    std::vector<TrafficPathPoint> points{at(time)};
    for (double t = departure() + std::floor((time - departure()) / PATH_INTERVAL) * PATH_INTERVAL;
         t >= departure(); t -= PATH_INTERVAL)
        if (t < time)
            points.push_back(at(t));
    return points;
}

} // namespace qz
