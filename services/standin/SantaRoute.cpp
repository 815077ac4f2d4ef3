#include "SantaRoute.h"

#include "Math/Constants.h"
#include "Math/LatLon.h"
#include "Platform/Location/PlaceDatabase.h"
#include "TimeZoneFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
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
    return {"North Pole", "", SantaRoute::POLE_LATITUDE, 0, time, false};
}

// Knots from one stop to the next.
double speedBetween(const SantaStop &from, const SantaStop &to) {
    const double duration = to.time - from.time;
    const double distance = position(from).distanceFrom(position(to));
    return duration > 0 ? distance / duration / KNOT : std::numeric_limits<double>::infinity();
}

// Keeps every city of the stroke of midnight, and the others that the sleigh reaches from the
// city before and leaves for the next midnight's city at a plausible speed.
void leaveOutTheUnreachable(std::vector<SantaStop> &stops) {
    std::vector<SantaStop> kept;
    for (auto stop = stops.begin(); stop != stops.end(); ++stop) {
        if (!stop->atMidnight) {
            const auto next =
                std::find_if(stop + 1, stops.end(), [](const SantaStop &s) { return s.atMidnight; });
            const double limit =
                std::max(SantaRoute::MAX_SPEED_KNOTS,
                         kept.empty() || next == stops.end() ? 0 : speedBetween(kept.back(), *next));
            if ((!kept.empty() && speedBetween(kept.back(), *stop) > SantaRoute::MAX_SPEED_KNOTS) ||
                (next != stops.end() && speedBetween(*stop, *next) > limit))
                continue;
        }
        kept.push_back(std::move(*stop));
    }
    stops = std::move(kept);
}

// The length of a sweep through the cities from east to west.
double sweepLength(std::vector<const SantaCity *> cities) {
    std::sort(cities.begin(), cities.end(),
              [](const SantaCity *a, const SantaCity *b) { return a->longitude > b->longitude; });
    double length = 0;
    for (std::size_t i = 1; i < cities.size(); ++i)
        length += position(*cities[i - 1]).distanceFrom(position(*cities[i]));
    return length;
}

// The cities of one midnight that Santa passes, with the one passed at the stroke of midnight
// first. `cities` are the most populous first.
std::vector<const SantaCity *> sweepMembers(const std::vector<const SantaCity *> &cities) {
    std::map<std::string, double> countryPopulation;
    for (const SantaCity *city : cities)
        countryPopulation[city->country] += city->population;
    const auto country = std::max_element(countryPopulation.begin(), countryPopulation.end(),
                                          [](const auto &a, const auto &b) { return a.second < b.second; })
                             ->first;
    const SantaCity *anchor = *std::find_if(cities.begin(), cities.end(),
                                            [&](const SantaCity *city) { return city->country == country; });
    std::vector<const SantaCity *> members{anchor};
    for (const SantaCity *city : cities) {
        if (city == anchor)
            continue;
        members.push_back(city);
        if (sweepLength(members) > SantaRoute::MAX_SWEEP_LENGTH)
            members.pop_back();
    }
    return members;
}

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
    std::stable_sort(cities.begin(), cities.end(),
                     [](const SantaCity &a, const SantaCity &b) { return a.population > b.population; });
    std::map<std::int32_t, std::vector<const SantaCity *>> byOffset;
    for (const SantaCity &city : cities)
        byOffset[city.utcOffset].push_back(&city);

    const double christmas = christmasUTC(year);
    for (const auto &[offset, group] : byOffset) {
        std::vector<const SantaCity *> members = sweepMembers(group);
        const SantaCity *anchor = members.front();
        std::sort(members.begin(), members.end(),
                  [](const SantaCity *a, const SantaCity *b) { return a->longitude > b->longitude; });
        std::vector<double> along(members.size(), 0);
        for (std::size_t i = 1; i < members.size(); ++i)
            along[i] = along[i - 1] + position(*members[i - 1]).distanceFrom(position(*members[i]));
        const double anchorAlong = along[std::find(members.begin(), members.end(), anchor) - members.begin()];
        const double midnight = christmas - offset;
        for (std::size_t i = 0; i < members.size(); ++i)
            stops_.push_back({members[i]->name, members[i]->country, members[i]->latitude,
                              members[i]->longitude, midnight + (along[i] - anchorAlong) / SLEIGH_SPEED,
                              members[i] == anchor});
    }
    std::sort(stops_.begin(), stops_.end(),
              [](const SantaStop &a, const SantaStop &b) { return a.time < b.time; });
    leaveOutTheUnreachable(stops_);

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
