/*
 * Simulates world air traffic that can be recomputed from the seed, the options, the catalogues
 * and the time. The sky is divided into slots that fly one leg per period; makeLeg draws a leg's
 * route, aircraft and timing, and stateAt works out where it is at a given moment. An identifier
 * encodes its slot, so metadata() and flightPath() find the leg that aircraft() listed without a
 * table of flights. These three hold mutex_ throughout, because legAt and offsetOf fill caches as
 * they go.
 */
#include "WorldTraffic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace qz {

namespace {

constexpr double EARTH_RADIUS_KM = 6371.0;
constexpr double KM_PER_NM = 1.852;
constexpr double DEG = std::numbers::pi / 180.0;
constexpr std::uint32_t ID_MASK = 0xFFFFFF;
// Both must be odd: an even multiplier has no inverse modulo 2^24, and unscramble could not undo
// it.
constexpr std::uint32_t ID_MULTIPLIER_A = 0x9E3B1, ID_MULTIPLIER_B = 0x5BD1B;

// The SplitMix64 step. Neighbouring inputs give unrelated outputs, and since each operation can be
// reversed, two different inputs never give the same result.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A small deterministic generator: every leg draws from its own.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The state is a plain counter; mix supplies the randomness.
    std::uint64_t next() { return mix(state_++); }
    // Keeps the top 53 bits, which a double holds exactly, and scales them to 0 up to but not
    // including 1.
    double uniform() { return double(next() >> 11) * 0x1p-53; }
    double between(double low, double high) { return low + (high - low) * uniform(); }

private:
    std::uint64_t state_;
};

// Newton's iteration for the inverse. An odd number is its own inverse in the low 3 bits, and a
// round doubles the correct bits: 3, 6, 12, 24, so five rounds are more than enough. It relies on
// unsigned wraparound. For 3 the result is 0xAAAAAB, as 3 times that is 2 * 2^24 + 1.
std::uint32_t inverseModulo24(std::uint32_t odd) {
    std::uint32_t inverse = odd;
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - odd * inverse;
    return inverse & ID_MASK;
}

// A bijection on 24 bits, so that slot and leg give a unique address that reads back.
std::uint32_t scramble(std::uint32_t x) {
    // Wrapping at 32 bits does no harm, since the low 24 bits of a product depend only on the low
    // 24 bits of its factors. Input bits above those 24 are lost.
    x = (x * ID_MULTIPLIER_A) & ID_MASK;
    x ^= x >> 12;
    return (x * ID_MULTIPLIER_B) & ID_MASK;
}

// Undoes scramble's steps in reverse order. The xor step is its own inverse on 24 bits: it leaves
// the top 12 bits alone, so a second pass xors the same value into the low 12 again.
std::uint32_t unscramble(std::uint32_t x) {
    x = (x * inverseModulo24(ID_MULTIPLIER_B)) & ID_MASK;
    x ^= x >> 12;
    return (x * inverseModulo24(ID_MULTIPLIER_A)) & ID_MASK;
}

struct Point {
    double lat, lon;
};

// The haversine formula; one degree of latitude comes to about 111.2 km. The min keeps rounding
// from handing asin a value above 1 for points on opposite sides of the globe.
double distanceKm(Point a, Point b) {
    double dLat = (b.lat - a.lat) * DEG, dLon = (b.lon - a.lon) * DEG;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.lat * DEG) * std::cos(b.lat * DEG) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * EARTH_RADIUS_KM * std::asin(std::min(1.0, std::sqrt(h)));
}

// The course on which the great circle from a to b sets out, clockwise from north. atan2 gives
// -180 to 180, so 360 is added before the fmod: -90 becomes 270.
double bearing(Point a, Point b) {
    double dLon = (b.lon - a.lon) * DEG;
    double y = std::sin(dLon) * std::cos(b.lat * DEG);
    double x = std::cos(a.lat * DEG) * std::sin(b.lat * DEG) -
               std::sin(a.lat * DEG) * std::cos(b.lat * DEG) * std::cos(dLon);
    return std::fmod(std::atan2(y, x) / DEG + 360.0, 360.0);
}

// The point `fraction` of the way along the great circle from a to b.
Point along(Point a, Point b, double fraction) {
    double d = distanceKm(a, b) / EARTH_RADIUS_KM;
    // Coinciding points would make the sine below zero and divide by it.
    if (d < 1e-9)
        return a;
    // The weights of the two end points as vectors from the earth's centre. Fraction 0 gives 1 and
    // 0, fraction 1 gives 0 and 1, and equal steps of fraction cover equal distances.
    double s = std::sin(d), fa = std::sin((1 - fraction) * d) / s, fb = std::sin(fraction * d) / s;
    double x = fa * std::cos(a.lat * DEG) * std::cos(a.lon * DEG) +
               fb * std::cos(b.lat * DEG) * std::cos(b.lon * DEG);
    double y = fa * std::cos(a.lat * DEG) * std::sin(a.lon * DEG) +
               fb * std::cos(b.lat * DEG) * std::sin(b.lon * DEG);
    double z = fa * std::sin(a.lat * DEG) + fb * std::sin(b.lat * DEG);
    return {std::atan2(z, std::hypot(x, y)) / DEG, std::atan2(y, x) / DEG};
}

// The point `distance` km from p on `course` degrees.
Point offset(Point p, double course, double distance) {
    double d = distance / EARTH_RADIUS_KM, c = course * DEG, lat = p.lat * DEG;
    double lat2 = std::asin(std::sin(lat) * std::cos(d) + std::cos(lat) * std::sin(d) * std::cos(c));
    double lon2 = p.lon * DEG + std::atan2(std::sin(c) * std::sin(d) * std::cos(lat),
                                           std::cos(d) - std::sin(lat) * std::sin(lat2));
    // Folds the longitude into -180 to 180, so a path across the date line that reaches 190 comes
    // out as -170.
    return {lat2 / DEG, std::remainder(lon2 / DEG, 360.0)};
}

// Performance figures that makeLeg varies a little for each leg. rotateKnots serves as the speed
// both at take-off and at touchdown. Entry 0 of the table is a filler so that a model code is its
// own index.
struct AircraftClass {
    int model;
    const char *typeCode;
    const char *typeName;
    double cruiseKnots, ceilingFeet, climbFpm, descentFpm, rotateKnots;
};

// Indexed by model code 1 to 9.
constexpr std::array<AircraftClass, 10> CLASSES = {{
    {0, "", "", 0, 0, 0, 0, 0},
    {1, "A332", "Airbus A330-200", 470, 41000, 2000, 1800, 160},
    {2, "A388", "Airbus A380-800", 490, 41000, 1800, 1800, 160},
    {3, "B738", "Boeing 737-800", 450, 39000, 2200, 1800, 150},
    {4, "DH8D", "De Havilland Canada Dash 8-400", 300, 25000, 1500, 1400, 120},
    {5, "GLF6", "Gulfstream G650", 480, 45000, 3000, 2200, 140},
    {6, "C172", "Cessna 172 Skyhawk", 110, 9000, 600, 500, 60},
    {7, "A139", "Leonardo AW139", 140, 6000, 800, 700, 40},
    {8, "B748", "Boeing 747-8", 490, 41000, 1800, 1800, 165},
    {9, "B789", "Boeing 787-9", 490, 41000, 2000, 1800, 155},
}};

struct ClassTiming {
    // Seconds from the start of one leg of a slot to the start of the next leg's period.
    double period;
    // Share of the airborne traffic.
    double share;
};

// Indexed by the numeric value of FlightClass, so the rows must keep that enum's order. The shares
// add up to 1.
constexpr std::array<ClassTiming, 4> TIMINGS = {{
    {2.0 * 3600, 0.04},
    {3.2 * 3600, 0.30},
    {7.5 * 3600, 0.46},
    {19.0 * 3600, 0.20},
}};

constexpr const char *REGISTRATION_PREFIXES[][2] = {
    {"US", "N"},   {"CA", "C-F"}, {"GB", "G-"},  {"DE", "D-A"}, {"FR", "F-G"}, {"IE", "EI-"}, {"ES", "EC-"},
    {"IT", "I-"},  {"NL", "PH-"}, {"CH", "HB-"}, {"AU", "VH-"}, {"CN", "B-"},  {"JP", "JA"},  {"IN", "VT-"},
    {"BR", "PR-"}, {"RU", "RA-"}, {"AE", "A6-"}, {"TR", "TC-"}, {"MX", "XA-"}, {"ZA", "ZS-"}, {"SE", "SE-"},
    {"NO", "LN-"}, {"DK", "OY-"}, {"FI", "OH-"}, {"AT", "OE-"}, {"BE", "OO-"}, {"PT", "CS-"}, {"PL", "SP-"},
    {"KR", "HL"},  {"SG", "9V-"}, {"TH", "HS-"}, {"ID", "PK-"}, {"NZ", "ZK-"}, {"AR", "LV-"}, {"CL", "CC-"},
    {"QA", "A7-"}, {"SA", "HZ-"}, {"EG", "SU-"}, {"IL", "4X-"}, {"GR", "SX-"},
};

// Builds a registration from one random number by taking a remainder for each character and
// dividing it away. A country that is not in the table gets the prefix "VP-B".
std::string registrationFor(const std::string &country, std::uint64_t random) {
    const char *prefix = "VP-B";
    for (const auto &entry : REGISTRATION_PREFIXES)
        if (country == entry[0])
            prefix = entry[1];
    std::string registration = prefix;
    // Three digits without a leading zero, then two letters: a random value of 0 gives N100AA.
    if (registration == "N") {
        registration += std::to_string(100 + random % 900);
        random /= 900;
        for (int i = 0; i < 2; ++i, random /= 26)
            registration.push_back(char('A' + random % 26));
        return registration;
    }
    // Marks without a dash (JA, HL) are followed by digits; the others fill five characters.
    bool dashed = registration.find('-') != std::string::npos;
    // The dash is not counted among the five: "G-" leaves 4 letters to add, "D-A" leaves 3 and
    // "VP-B" leaves 2.
    std::size_t count = dashed ? 5 - (registration.size() - 1) : 4;
    for (std::size_t i = 0; i < count; ++i, random /= 26)
        registration.push_back(dashed ? char('A' + random % 26) : char('0' + random % 10));
    return registration;
}

// Six lower-case digits with leading zeros, the one spelling slotOf accepts. Addresses stay below
// 2^24, so the text fits the buffer.
std::string hexIdentifier(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof(text), "%06x", value);
    return text;
}

} // namespace

// One flight: the route, the aircraft and the times of its phases (seconds).
struct WorldTraffic::Leg {
    // The number of the period this leg fills in its slot; legAt compares it to see whether the
    // cached leg is still current.
    std::int64_t index = 0;
    FlightClass flightClass = FlightClass::local;
    int origin = 0, destination = 0;
    // -1: general aviation.
    int airline = -1;
    int model = 3;
    int number = 0;
    // The slot and the low three bits of index, scrambled.
    std::uint32_t address = 0;
    std::string registration;
    // The first two are moments in seconds since 1970; scheduledBlockTime is a duration.
    double offBlock = 0, scheduledOffBlock = 0, scheduledBlockTime = 0;
    double taxiOut = 0, climb = 0, cruise = 0, descent = 0, taxiIn = 0;
    double cruiseFeet = 0, cruiseKnots = 0, climbFpm = 0, descentFpm = 0, distanceNm = 0;
    // Set for local flights, which circle their airport; those leave distanceNm at 0.
    double circuitRadiusKm = 0;

    double takeOff() const { return offBlock + taxiOut; }
    double landing() const { return takeOff() + climb + cruise + descent; }
    double onBlock() const { return landing() + taxiIn; }
};

struct WorldTraffic::Slot {
    FlightClass flightClass;
    // Shifts the slot's periods by part of a period, so that the slots do not all change legs at
    // the same moment.
    double phase;
    // The leg made last, meaningless until hasLeg is set.
    Leg leg;
    bool hasLeg = false;
};

struct WorldTraffic::State {
    Point position;
    double altitudeFeet, speedKnots, heading, verticalRate;
};

// The lookup tables are filled before the slots are counted, because the sample legs made for that
// count already draw airports, neighbours and airlines from them.
WorldTraffic::WorldTraffic(AirportCatalogue airports, AirlineCatalogue airlines, WorldTrafficOptions options)
    : airports_(std::move(airports)), airlines_(std::move(airlines)), options_(options) {
    const auto &list = airports_.airports();
    double total = 0, totalLarge = 0;
    // Large hubs see many times the flights of a medium airport.
    for (const auto &airport : list) {
        total += airport.large ? 8.0 : 1.0;
        totalLarge += airport.large ? 1.0 : 0.0;
        // Running totals for pickAirport. A large, a medium and a large airport give 8, 9, 17 here
        // and 1, 1, 2 in the large-only list.
        cumulativeWeight_.push_back(total);
        cumulativeLargeWeight_.push_back(totalLarge);
    }
    shortHaulNeighbours_.resize(list.size());
    for (std::size_t a = 0; a < list.size(); ++a)
        for (std::size_t b = a + 1; b < list.size(); ++b) {
            double km =
                distanceKm({list[a].latitude, list[a].longitude}, {list[b].latitude, list[b].longitude});
            // Measuring each pair once and entering it on both sides halves the work, which grows
            // with the square of the number of airports.
            if (km >= 150 && km <= 1000) {
                shortHaulNeighbours_[a].push_back(int(b));
                shortHaulNeighbours_[b].push_back(int(a));
            }
        }
    for (std::size_t i = 0; i < airlines_.airlines().size(); ++i)
        airlinesByCountry_[airlines_.airlines()[i].country].push_back(int(i));

    // Each class gets enough slots that its share of the sky is airborne at once: a slot is
    // busy for its legs' block time out of each period.
    const int count = std::clamp(options_.aircraftCount, 0, WorldTrafficOptions::MAX_AIRCRAFT);
    for (std::size_t c = 0; c < TIMINGS.size(); ++c) {
        auto flightClass = FlightClass(c);
        double busy = 0;
        constexpr int SAMPLES = 200;
        for (int s = 0; s < SAMPLES; ++s) {
            // Only the block time of a sample is used, so its period may start at 0. The offset in
            // the slot number gives each flight class samples of its own.
            Leg sample = makeLeg(std::size_t(s) + 1000000 * (c + 1), flightClass, 0, TIMINGS[c].period, 0);
            busy += (sample.onBlock() - sample.offBlock) / TIMINGS[c].period;
        }
        // The lower bound keeps a very small share from inflating the division below. For 1000
        // aircraft, a class share of 0.30 and slots busy half the time, 1000 * 0.30 / 0.5 gives
        // 600 slots.
        double busyShare = std::max(busy / SAMPLES, 0.05);
        auto slots = std::size_t(std::lround(count * TIMINGS[c].share / busyShare));
        for (std::size_t i = 0; i < slots; ++i) {
            // slots_.size() is the number the new slot is about to get. That number also feeds the
            // seeds and addresses of its legs, so a change in one class's slot count alters the
            // flights of the classes after it.
            Random random(mix(options_.seed ^ (slots_.size() * 0x51ED27ull)));
            slots_.push_back({flightClass, random.uniform() * TIMINGS[c].period, {}, false});
        }
    }
}

// Defined here because Slot and Leg are complete types only in this file, and destroying the slots
// needs that.
WorldTraffic::~WorldTraffic() = default;

std::size_t WorldTraffic::slotCount() const {
    return slots_.size();
}

// Picks an airport with odds proportional to its weight, by finding the first running total above
// the target. With totals 8, 9, 17 a target of 8.5 picks the second. In the large-only list a
// medium airport repeats the total before it, so the search passes over it. The lists must not be
// empty.
int WorldTraffic::pickAirport(std::uint64_t random, bool largeOnly) const {
    const auto &weights = largeOnly ? cumulativeLargeWeight_ : cumulativeWeight_;
    double target = double(random >> 11) * 0x1p-53 * weights.back();
    auto found = std::upper_bound(weights.begin(), weights.end(), target);
    // Keeps the index in range if the search runs off the end, as it does when no airport is large
    // and all totals are 0.
    return int(std::min<std::ptrdiff_t>(found - weights.begin(), std::ptrdiff_t(weights.size()) - 1));
}

// Prefers an airline of the origin's country, then of the destination's, and otherwise takes one
// from the whole catalogue, which must hold at least one.
int WorldTraffic::pickAirline(std::uint64_t random, const SimAirport &origin,
                              const SimAirport &destination) const {
    for (const auto *country : {&origin.country, &destination.country})
        if (auto found = airlinesByCountry_.find(*country); found != airlinesByCountry_.end())
            return found->second[random % found->second.size()];
    return int(random % airlines_.airlines().size());
}

// Uses nothing but its arguments, the options and the catalogues, so a slot and leg number give
// the same flight whenever they are asked for. The order of the draws is part of the result:
// adding, removing or moving one changes what the later draws in the leg produce.
WorldTraffic::Leg WorldTraffic::makeLeg(std::size_t slotIndex, FlightClass flightClass, double periodStart,
                                        double period, std::int64_t legIndex) const {
    Random random(mix(options_.seed) ^ mix(slotIndex * 0x100000001B3ull + std::uint64_t(legIndex)));
    const auto &list = airports_.airports();
    Leg leg;
    leg.index = legIndex;
    // The low three bits tell a slot's successive legs apart and repeat after eight; the other 21
    // hold the slot. Slot 5 and leg 10 give 5 * 8 + 2 = 42 before scrambling.
    leg.address = scramble(std::uint32_t((slotIndex << 3) | std::size_t(legIndex & 7)));
    leg.origin = pickAirport(random.next(), flightClass == FlightClass::longHaul);
    Point from{list[leg.origin].latitude, list[leg.origin].longitude};

    // Tries up to 32 weighted airports for one within the distance range. -1 makes the caller fall
    // back to a shorter class.
    auto draw = [&](double minKm, double maxKm, bool largeOnly) {
        for (int attempt = 0; attempt < 32; ++attempt) {
            int candidate = pickAirport(random.next(), largeOnly);
            double km = distanceKm(from, {list[candidate].latitude, list[candidate].longitude});
            if (km >= minKm && km <= maxKm)
                return candidate;
        }
        return -1;
    };
    // The class steps down from long to medium to short haul and finally to local until a
    // destination is found. flightClass is a copy, so the slot keeps its own class and with it the
    // length of its period.
    int destination = -1;
    if (flightClass == FlightClass::longHaul && (destination = draw(4500, 14500, true)) < 0)
        flightClass = FlightClass::mediumHaul;
    if (flightClass == FlightClass::mediumHaul && (destination = draw(1000, 4500, false)) < 0)
        flightClass = FlightClass::shortHaul;
    if (flightClass == FlightClass::shortHaul) {
        const auto &neighbours = shortHaulNeighbours_[leg.origin];
        if (neighbours.empty())
            flightClass = FlightClass::local;
        else
            destination = neighbours[random.next() % neighbours.size()];
    }
    leg.flightClass = flightClass;
    // A local flight ends where it began, which makes km 0.
    leg.destination = flightClass == FlightClass::local ? leg.origin : destination;
    const SimAirport &origin = list[leg.origin], &arrival = list[leg.destination];
    Point to{arrival.latitude, arrival.longitude};
    double km = distanceKm(from, to);

    double pick = random.uniform();
    // The thresholds are running sums. On a medium haul 0.88, 0.92 and 0.96 give model 3 to 88
    // percent of flights and models 9, 1 and 5 to 4 percent each.
    switch (flightClass) {
    case FlightClass::local:
        leg.model = pick < 0.7 ? 6 : 7;
        break;
    case FlightClass::shortHaul:
        leg.model = km < 500 ? (pick < 0.55   ? 4
                                : pick < 0.65 ? 5
                                              : 3)
                             : (pick < 0.8   ? 3
                                : pick < 0.9 ? 4
                                             : 5);
        break;
    case FlightClass::mediumHaul:
        leg.model = pick < 0.88 ? 3 : pick < 0.92 ? 9 : pick < 0.96 ? 1 : 5;
        break;
    case FlightClass::longHaul:
        // The last 18 percent become model 2 only between two large airports more than 6000 km
        // apart, and model 9 otherwise.
        leg.model = pick < 0.3    ? 1
                    : pick < 0.68 ? 9
                    : pick < 0.82 ? 8
                                  : (origin.large && arrival.large && km > 6000 ? 2 : 9);
        break;
    }
    const AircraftClass &type = CLASSES[leg.model];
    leg.cruiseKnots = type.cruiseKnots * random.between(0.96, 1.04);
    leg.climbFpm = type.climbFpm * random.between(0.85, 1.15);
    leg.descentFpm = type.descentFpm * random.between(0.85, 1.15);
    leg.taxiOut = random.between(6, 16) * 60;
    leg.taxiIn = random.between(3, 8) * 60;

    if (flightClass == FlightClass::local) {
        leg.circuitRadiusKm = random.between(10, 40);
        leg.cruiseFeet = std::round(random.between(0.25, 0.6) * type.ceilingFeet / 100) * 100;
        // Feet over feet per minute gives minutes, times 60 for seconds: 3000 ft at 600 ft a
        // minute takes 300 s.
        leg.climb = leg.cruiseFeet / leg.climbFpm * 60;
        leg.descent = leg.cruiseFeet / leg.descentFpm * 60;
        leg.cruise = random.between(30, 80) * 60;
    } else {
        leg.distanceNm = km / KM_PER_NM;
        // Higher for longer legs; odd thousands eastbound, even westbound.
        double feet = std::min(type.ceilingFeet, 8000 + km * 40);
        // Nautical miles flown while climbing to an altitude and descending from it. The mean of
        // rotation and cruise speed is exact here, because stateAt changes speed evenly over both
        // phases.
        auto phaseNm = [&](double altitude) {
            double climbHours = altitude / leg.climbFpm / 60, descentHours = altitude / leg.descentFpm / 60;
            return (type.rotateKnots + leg.cruiseKnots) / 2 * climbHours +
                   (leg.cruiseKnots + type.rotateKnots) / 2 * descentHours;
        };
        // That distance is proportional to the altitude, so scaling the altitude makes both phases
        // fit in 90 percent of the route: if 180 nm are needed on a 100 nm route, the altitude is
        // halved.
        if (double needed = phaseNm(feet); needed > 0.9 * leg.distanceNm)
            feet *= 0.9 * leg.distanceNm / needed;
        bool eastbound = bearing(from, to) < 180;
        double thousands = std::floor(feet / 1000);
        // Going down a thousand, never up, keeps the altitude under the ceiling and the fitted
        // limit: eastbound 36 becomes 35, westbound 35 becomes 34.
        if ((int(thousands) % 2 == 1) != eastbound)
            thousands -= 1;
        leg.cruiseFeet = std::max(thousands, 3.0) * 1000;
        leg.climb = leg.cruiseFeet / leg.climbFpm * 60;
        leg.descent = leg.cruiseFeet / leg.descentFpm * 60;
        // Cruise covers what climb and descent leave over. stateAt adds up the same three parts,
        // so the aircraft reaches its destination just as the descent ends.
        double cruiseNm = std::max(leg.distanceNm - phaseNm(leg.cruiseFeet), 0.0);
        leg.cruise = cruiseNm / leg.cruiseKnots * 3600;
        leg.airline = pickAirline(random.next(), origin, arrival);
        leg.number = int(1 + random.next() % (flightClass == FlightClass::longHaul ? 999 : 4999));
    }

    double block = leg.taxiOut + leg.climb + leg.cruise + leg.descent + leg.taxiIn;
    // Places the flight at random within the period's spare time, so it ends before the slot's
    // next leg begins: a block of 5400 s in a period of 7200 s starts 0 to 1800 s in. A block
    // longer than the period starts at once.
    leg.offBlock = periodStart + random.uniform() * std::max(period - block, 0.0);
    // Most flights leave near their schedule, some late, a few early.
    double delayPick = random.uniform(), delayMinutes = delayPick < 0.55   ? random.between(-8, 10)
                                                        : delayPick < 0.85 ? random.between(10, 45)
                                                        : delayPick < 0.95 ? random.between(45, 150)
                                                                           : random.between(-25, -10);
    // Works back from the real departure to a schedule on a five-minute mark. Leaving at 10000
    // with 12 minutes of delay gives 9280, rounded to 9300. A negative delay is an early
    // departure.
    leg.scheduledOffBlock = std::round((leg.offBlock - delayMinutes * 60) / 300) * 300;
    // Adds ten minutes to the rounded block time: 5000 s becomes 5100 + 600 = 5700.
    leg.scheduledBlockTime = std::round(block / 300) * 300 + 600;
    const std::string &country =
        leg.airline >= 0 ? airlines_.airlines()[leg.airline].country : origin.country;
    leg.registration = registrationFor(country, random.next());
    return leg;
}

// Returns the slot's leg for this moment, making it anew when the period has changed. The caller
// must hold mutex_, and the reference shows another flight once the slot is asked about a
// different period.
const WorldTraffic::Leg &WorldTraffic::legAt(std::size_t index, double now) {
    Slot &slot = slots_[index];
    double period = TIMINGS[std::size_t(slot.flightClass)].period;
    // floor rather than a plain cast, so that a moment before the phase belongs to leg -1: with
    // now 100, phase 500 and period 7200 a cast would give 0.
    auto legIndex = std::int64_t(std::floor((now - slot.phase) / period));
    if (!slot.hasLeg || slot.leg.index != legIndex) {
        slot.leg = makeLeg(index, slot.flightClass, slot.phase + double(legIndex) * period, period, legIndex);
        slot.hasLeg = true;
    }
    return slot.leg;
}

// Computes the state directly from the time, with no stepping, so moments can be asked for in any
// order.
WorldTraffic::State WorldTraffic::stateAt(const Leg &leg, double time) const {
    const auto &list = airports_.airports();
    const SimAirport &origin = list[leg.origin], &arrival = list[leg.destination];
    Point from{origin.latitude, origin.longitude}, to{arrival.latitude, arrival.longitude};
    const AircraftClass &type = CLASSES[leg.model];
    // Taxiing aircraft spread over the apron rather than sit on one point.
    double apronCourse = double(leg.address % 360), apronKm = 0.3 + double(leg.address % 7) * 0.15;

    // Also covers moments shortly before off-block, which report() can reach because its fix lies
    // up to six seconds back.
    if (time < leg.takeOff())
        return {offset(from, apronCourse, apronKm), 0, 12, bearing(from, to), 0};
    if (time >= leg.landing())
        return {offset(to, apronCourse, apronKm), 0, 12, apronCourse, 0};

    double t = time - leg.takeOff();
    double feet, knots, verticalRate, nm;
    // Distance covered by the end of the climb: mean speed times seconds, over 3600 because speeds
    // are per hour.
    double rotate = type.rotateKnots, climbNm = (rotate + leg.cruiseKnots) / 2 * leg.climb / 3600;
    if (t < leg.climb) {
        feet = leg.climbFpm * t / 60;
        knots = rotate + (leg.cruiseKnots - rotate) * t / leg.climb;
        verticalRate = leg.climbFpm;
        // The distance under an evenly rising speed. At the end of the climb it equals climbNm, so
        // the position does not jump when the cruise begins.
        nm = (rotate * t + (leg.cruiseKnots - rotate) * t * t / (2 * leg.climb)) / 3600;
    } else if (t < leg.climb + leg.cruise) {
        feet = leg.cruiseFeet;
        knots = leg.cruiseKnots;
        verticalRate = 0;
        nm = climbNm + leg.cruiseKnots * (t - leg.climb) / 3600;
    } else {
        double d = t - leg.climb - leg.cruise;
        // Keeps rounding at the end of the descent from putting the aircraft below 0 ft.
        feet = std::max(leg.cruiseFeet - leg.descentFpm * d / 60, 0.0);
        knots = leg.cruiseKnots - (leg.cruiseKnots - rotate) * d / leg.descent;
        verticalRate = -leg.descentFpm;
        nm = climbNm + leg.cruiseKnots * leg.cruise / 3600 +
             (leg.cruiseKnots * d - (leg.cruiseKnots - rotate) * d * d / (2 * leg.descent)) / 3600;
    }

    if (leg.flightClass == FlightClass::local) {
        // Circles the airport at a steady rate, out and back along a radius.
        double angle = nm * KM_PER_NM / leg.circuitRadiusKm;
        // Distance flown over the radius is an angle in radians: 20 km on a 20 km circle turns
        // about 57 degrees.
        double course = apronCourse + angle / DEG;
        // The radius grows from 0 over the first 600 s, so the aircraft leaves from the airport
        // itself. The course increases with time, which means circling clockwise, with the heading
        // 90 degrees ahead of the course.
        return {offset(from, course, leg.circuitRadiusKm * std::min(1.0, t / 600)), feet, knots,
                std::fmod(course + 90, 360), verticalRate};
    }
    // The heading is taken afresh from the current position, because the course along a great
    // circle changes on the way.
    Point position = along(from, to, std::clamp(nm / std::max(leg.distanceNm, 1e-6), 0.0, 1.0));
    return {position, feet, knots, bearing(position, to), verticalRate};
}

// Turns a leg into one entry of the positions reply. The delay of its fix depends on the address
// alone, 0 to 5 s, so an aircraft's fix times do not run backwards as now advances.
TrafficAircraft WorldTraffic::report(const Leg &leg, double now) const {
    // A fix reaches the service a few seconds after it was made.
    double fixTime = std::floor(now) - double(leg.address % 6);
    State state = stateAt(leg, fixTime);
    TrafficAircraft aircraft;
    aircraft.identifier = hexIdentifier(leg.address);
    aircraft.latitude = state.position.lat;
    aircraft.longitude = state.position.lon;
    // Altitude goes in steps of 25 ft and vertical rate in steps of 64 ft a minute: 1012 becomes
    // 1000, and 1800 becomes 1792.
    aircraft.altitudeFeet = std::round(state.altitudeFeet / 25) * 25;
    aircraft.speedKnots = std::round(state.speedKnots);
    aircraft.heading = std::round(state.heading);
    aircraft.verticalRate = std::round(state.verticalRate / 64) * 64;
    aircraft.fixTime = fixTime;
    aircraft.model = leg.model;
    aircraft.registration = leg.registration;
    if (leg.airline >= 0) {
        const SimAirline &airline = airlines_.airlines()[leg.airline];
        aircraft.flightNumber = airline.iata + std::to_string(leg.number);
        aircraft.callsign = airline.icao + std::to_string(leg.number);
        aircraft.route =
            airports_.airports()[leg.origin].iata + "-" + airports_.airports()[leg.destination].iata;
    } else {
        // A general aviation flight calls itself by its registration without the dash, and its
        // flight number and route stay empty.
        aircraft.callsign = leg.registration;
        aircraft.callsign.erase(std::remove(aircraft.callsign.begin(), aircraft.callsign.end(), '-'),
                                aircraft.callsign.end());
    }
    return aircraft;
}

std::vector<TrafficAircraft> WorldTraffic::aircraft(double now) {
    std::vector<TrafficAircraft> result;
    std::lock_guard lock(mutex_);
    result.reserve(std::size_t(options_.aircraftCount) + options_.aircraftCount / 4);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Leg &leg = legAt(i, now);
        // Off-block counts as listed and on-block does not. A slot waiting between two legs adds
        // no aircraft.
        if (now >= leg.offBlock && now < leg.onBlock())
            result.push_back(report(leg, now));
    }
    return result;
}

// Reads the slot back out of an identifier. Upper-case digits are refused, as hexIdentifier never
// writes them. The result says nothing about which leg was meant; listedLeg checks that.
std::optional<std::size_t> WorldTraffic::slotOf(std::string_view identifier) const {
    if (identifier.size() != 6)
        return std::nullopt;
    std::uint32_t address = 0;
    for (char c : identifier) {
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        address = (address << 4) | std::uint32_t(digit);
    }
    // Drops the three leg bits: 42 gives slot 5.
    std::size_t slot = unscramble(address) >> 3;
    return slot < slots_.size() ? std::optional(slot) : std::nullopt;
}

// A zone that cannot be loaded is remembered as well, so its file is tried once and its offset
// stays 0. Changes zones_, so mutex_ must be held.
std::int32_t WorldTraffic::offsetOf(const SimAirport &airport, double time) {
    auto found = zones_.find(airport.zone);
    if (found == zones_.end())
        found = zones_.emplace(airport.zone, TimeZoneFile::named(airport.zone)).first;
    return found->second ? found->second->offsetAt(time) : 0;
}

// Finds the flight behind an identifier if aircraft() would list it at the same moment. The
// pointer leads into the slot's cached leg, so it is good only while the caller holds mutex_.
const WorldTraffic::Leg *WorldTraffic::listedLeg(std::string_view identifier, double now) {
    auto slot = slotOf(identifier);
    if (!slot)
        return nullptr;
    const Leg &leg = legAt(*slot, now);
    // The slot may have moved on to another leg since the identifier was given out; the leg bits
    // then differ and the old identifier is refused.
    if (hexIdentifier(leg.address) != identifier || now < leg.offBlock || now >= leg.onBlock())
        return nullptr;
    return &leg;
}

std::optional<nlohmann::json> WorldTraffic::metadata(std::string_view identifier, double now) {
    std::lock_guard lock(mutex_);
    const Leg *listed = listedLeg(identifier, now);
    if (!listed)
        return std::nullopt;
    const Leg &leg = *listed;
    TrafficAircraft aircraft = report(leg, now);
    const SimAirport &origin = airports_.airports()[leg.origin],
                     &arrival = airports_.airports()[leg.destination];
    const AircraftClass &type = CLASSES[leg.model];
    auto airportJSON = [](const SimAirport &airport) {
        return nlohmann::json{{"iata", airport.iata},       {"icao", airport.icao},
                              {"name", airport.name},       {"city", airport.city},
                              {"country", airport.country}, {"timezone", airport.zone}};
    };
    nlohmann::json metadata = {
        {"adshex", aircraft.identifier}, {"registration", aircraft.registration},
        {"callsign", aircraft.callsign}, {"aircraftType", type.typeCode},
        {"aircraftName", type.typeName},
    };
    // General aviation has no airline, schedule or flight number, so its reply ends with the
    // aircraft's own fields.
    if (leg.airline < 0)
        return metadata;
    const SimAirline &airline = airlines_.airlines()[leg.airline];
    metadata["flightNumber"] = aircraft.flightNumber;
    metadata["route"] = aircraft.route;
    metadata["airline"] = {{"name", airline.name}, {"icao", airline.icao}, {"iata", airline.iata}};
    metadata["departureAirport"] = airportJSON(origin);
    metadata["arrivalAirport"] = airportJSON(arrival);
    // Each offset is taken at that airport's own scheduled moment, so a clock change during the
    // flight shows in the arrival alone.
    nlohmann::json status = {
        {"depSchdUTC", leg.scheduledOffBlock},
        {"arrSchdUTC", leg.scheduledOffBlock + leg.scheduledBlockTime},
        {"depOffset", offsetOf(origin, leg.scheduledOffBlock)},
        {"arrOffset", offsetOf(arrival, leg.scheduledOffBlock + leg.scheduledBlockTime)},
        {"departureApt", origin.iata},
        {"arrivalApt", arrival.iata},
        {"depActUTC", std::round(leg.offBlock)},
    };
    status[now >= leg.onBlock() ? "arrActUTC" : "arrEstUTC"] = std::round(leg.onBlock());
    metadata["statusData"] = std::move(status);
    return metadata;
}

std::optional<std::vector<TrafficPathPoint>> WorldTraffic::flightPath(std::string_view identifier,
                                                                      double now) {
    std::lock_guard lock(mutex_);
    const Leg *listed = listedLeg(identifier, now);
    if (!listed)
        return std::nullopt;
    const Leg &leg = *listed;
    // One point per report interval, the interval growing with the flight so a long haul stays a
    // few hundred points; now and then a report's altitude is garbled, as real feeds are.
    double end = std::floor(now) - double(leg.address % 6);
    // At least 20 s, and otherwise a six-hundredth of the flight so far: after 10 hours 36000 /
    // 600 gives a point per 60 s, after one hour the minimum gives about 180 points.
    double step = std::max(20.0, std::round((end - leg.offBlock) / 600));
    std::vector<TrafficPathPoint> points;
    // Runs backwards from the latest fix, which yields the newest-first order. A flight whose
    // latest fix lies before off-block gives an empty list, not a missing one.
    for (double time = end; time >= leg.offBlock; time -= step) {
        State state = stateAt(leg, time);
        // Seeded by aircraft and moment, so asking for the same point again garbles it in the same
        // way.
        Random noise(mix(leg.address) ^ mix(std::uint64_t(time)));
        double feet = std::round(state.altitudeFeet / 25) * 25;
        // About 3 percent of the points in the air are shifted by 600 to 3000 ft, and never below
        // 0.
        if (feet > 0 && noise.uniform() < 0.03)
            feet = std::max(0.0, feet + (noise.uniform() < 0.5 ? -1 : 1) * noise.between(600, 3000));
        points.push_back({state.position.lat, state.position.lon, feet, std::round(state.speedKnots),
                          std::round(state.heading), std::round(state.verticalRate), time});
    }
    return points;
}

} // namespace qz
