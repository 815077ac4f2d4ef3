/*
 * Loads a binary file of countries and places into memory and answers searches by name, by
 * position and by population. Reading goes strictly in file order through one bounds-checked
 * reader, and the result is handed out only if every field was present. The names stay as views
 * into the file's bytes, which the database owns, so those bytes must not change after reading.
 * Name searches use a sorted index of folded names, while position searches scan the places and
 * test the country outlines.
 */
#include "Platform/Location/PlaceDatabase.h"

#include "Support/Log.h"
#include "Support/TextFolding.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace qz {

namespace {

// Reads the file's fields in order; a read past the end marks the whole reading failed.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    // Failure is sticky: after it, reads give zeros and empty views, so callers can read several
    // fields and test once.
    bool failed() const { return failed_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::string_view bytes(std::size_t count) {
        // Comparing with what remains, instead of adding to the position, cannot overflow for a
        // huge count.
        if (failed_ || count > remaining()) {
            failed_ = true;
            return {};
        }
        const auto result = bytes_.substr(position_, count);
        position_ += count;
        return result;
    }
    template <typename T>
    T number() {
        T value{};
        const auto raw = bytes(sizeof(T));
        // Copied byte by byte because fields may lie at unaligned addresses; the bytes are taken
        // in the machine's own order.
        if (!failed_)
            std::memcpy(&value, raw.data(), sizeof(T));
        return value;
    }
    // A 16-bit length followed by that many bytes. The result is a view into the buffer and lives
    // only as long as it does.
    std::string_view string() { return bytes(number<std::uint16_t>()); }
    // A count of records of at least `recordSize` bytes each: more than the rest could hold fails.
    std::uint32_t count(std::size_t recordSize) {
        const auto value = number<std::uint32_t>();
        // Keeps a corrupt count from causing a huge allocation. With 100 bytes left and records of
        // 8, a count of 12 passes (96) and 13 fails (104).
        if (std::size_t(value) * recordSize > remaining())
            failed_ = true;
        return failed_ ? 0 : value;
    }
    // Latitude and longitude in degrees.
    std::pair<double, double> coordinate() {
        const double lat = number<std::int32_t>() / PlaceDatabase::COORDINATE_SCALE;
        const double lon = number<std::int32_t>() / PlaceDatabase::COORDINATE_SCALE;
        return {std::clamp(lat, -90.0, 90.0), std::clamp(lon, -180.0, 180.0)};
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

// Even-odd rule over every ring, so holes (lakes, enclaves) count as outside.
template <typename Point>
bool ringsContain(const std::vector<std::vector<Point>> &rings, const LatLon &point) {
    bool inside = false;
    for (const auto &ring : rings) {
        // Each edge runs from the previous point to this one, and starting j at the last point
        // closes the ring. For an empty ring j wraps around, but the loop body never runs.
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Point &a = ring[i], &b = ring[j];
            // An edge counts when its ends lie on different sides of the point's latitude and it
            // crosses that latitude east of the point. Level edges fail the first test, so the
            // division is never by zero. In a square from 0 to 10, the point 5,5 meets only the
            // edge at 10 and is inside; a hole around it adds a second crossing and puts it
            // outside.
            if ((a.lat > point.lat()) != (b.lat > point.lat()) &&
                point.lon() < (b.lon - a.lon) * (point.lat() - a.lat) / (b.lat - a.lat) + a.lon)
                inside = !inside;
        }
    }
    return inside;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::shared_ptr<const PlaceDatabase> PlaceDatabase::read(std::string bytes) {
    std::shared_ptr<PlaceDatabase> database(new PlaceDatabase());
    // The bytes must be in their final place before reading starts, because each name read below
    // is a view into them.
    database->bytes_ = std::move(bytes);
    ByteReader reader(database->bytes_);
    if (reader.bytes(MAGIC.size()) != MAGIC || reader.number<std::uint32_t>() != VERSION)
        return nullptr;

    constexpr std::size_t COUNTRY_NAME_SIZE = 4;
    const auto nameCount = reader.count(COUNTRY_NAME_SIZE);
    for (std::uint32_t i = 0; i < nameCount && !reader.failed(); ++i) {
        // Two bytes of each record are skipped; with the 16-bit name length they make up the
        // minimum record size of 4.
        reader.bytes(2);
        database->countryNames_.push_back(reader.string());
    }

    // Smallest possible sizes: an outline is a name length (2) and a ring count (4), a ring is its
    // point count (4), and a point is two 32-bit numbers (8).
    constexpr std::size_t OUTLINE_SIZE = 6, RING_SIZE = 4, POINT_SIZE = 8;
    const auto outlineCount = reader.count(OUTLINE_SIZE);
    for (std::uint32_t i = 0; i < outlineCount && !reader.failed(); ++i) {
        // The bounds start inverted so that the first point sets all four. An outline without
        // points keeps a minimum of 90 above a maximum of -90, so no location falls within it.
        CountryOutline outline{reader.string(), {}, 90, -90, 180, -180};
        const auto ringCount = reader.count(RING_SIZE);
        for (std::uint32_t r = 0; r < ringCount && !reader.failed(); ++r) {
            std::vector<Degrees> ring(reader.count(POINT_SIZE));
            for (auto &point : ring) {
                const auto [lat, lon] = reader.coordinate();
                point = {lat, lon};
                outline.minLat = std::min(outline.minLat, lat);
                outline.maxLat = std::max(outline.maxLat, lat);
                outline.minLon = std::min(outline.minLon, lon);
                outline.maxLon = std::max(outline.maxLon, lon);
            }
            if (!ring.empty())
                outline.rings.push_back(std::move(ring));
        }
        database->countries_.push_back(std::move(outline));
    }

    // Name length 2, country 2, population 4 and coordinates 8.
    constexpr std::size_t PLACE_SIZE = 16;
    const auto placeCount = reader.count(PLACE_SIZE);
    database->places_.reserve(placeCount);
    for (std::uint32_t i = 0; i < placeCount && !reader.failed(); ++i) {
        Place place;
        place.name = reader.string();
        place.country = reader.number<std::uint16_t>();
        // An index outside the name table becomes NO_COUNTRY, which lets later lookups index the
        // table without a check of their own. This is why the names are read before the places.
        if (place.country >= database->countryNames_.size())
            place.country = NO_COUNTRY;
        place.population = reader.number<std::uint32_t>();
        const auto [lat, lon] = reader.coordinate();
        place.location = {lat, lon};
        database->places_.push_back(place);
    }
    // One test covers the whole file, so a truncated one gives nothing rather than a partial
    // database.
    if (reader.failed())
        return nullptr;
    database->buildIndex();
    return database;
}

std::shared_ptr<const PlaceDatabase> PlaceDatabase::load(const std::filesystem::path &path) {
    // Opened at its end, so that the position there tells the file's size. If opening fails, the
    // size is taken as 0, the stream stays failed and the result is null.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string bytes(file ? std::size_t(file.tellg()) : 0, '\0');
    file.seekg(0);
    file.read(bytes.data(), std::streamsize(bytes.size()));
    auto database = file ? read(std::move(bytes)) : nullptr;
    if (!database)
        qzLog("Unable to read the places file " + path.string());
    return database;
}

// The folded names are joined in one string and the entries hold offsets, not views, since the
// string may move as it grows. Views are made only from the sort onwards, when it is complete.
void PlaceDatabase::buildIndex() {
    index_.reserve(places_.size());
    keys_.reserve(bytes_.size());
    for (std::uint32_t i = 0; i < places_.size(); ++i) {
        const std::string folded = foldedForSearch(places_[i].name);
        index_.push_back({std::uint32_t(keys_.size()), std::uint32_t(folded.size()), i});
        keys_ += folded;
    }
    std::sort(index_.begin(), index_.end(),
              [this](const IndexEntry &a, const IndexEntry &b) { return key(a) < key(b); });
}

std::string_view PlaceDatabase::key(const IndexEntry &entry) const {
    return std::string_view(keys_).substr(entry.keyOffset, entry.keyLength);
}

Placemark PlaceDatabase::placemark(const Place &place) const {
    Placemark result;
    result.name = std::string(place.name);
    result.locality = result.name;
    if (place.country != NO_COUNTRY)
        result.country = std::string(countryNames_[place.country]);
    result.location = LatLon(place.location.lat, place.location.lon);
    return result;
}

std::vector<PlaceDatabase::PopulatedPlace> PlaceDatabase::placesOfPopulation(std::uint32_t minimum) const {
    std::vector<PopulatedPlace> found;
    for (const Place &place : places_)
        if (place.population >= minimum)
            found.push_back({placemark(place), place.population});
    // The stable sort keeps places of equal population in file order.
    std::stable_sort(found.begin(), found.end(), [](const PopulatedPlace &a, const PopulatedPlace &b) {
        return a.population > b.population;
    });
    return found;
}

std::vector<Placemark> PlaceDatabase::forwardGeocode(std::string_view address, std::size_t limit) const {
    const auto comma = address.find(',');
    const std::string name = foldedForSearch(trimmed(address.substr(0, comma)));
    const std::string country =
        comma == std::string_view::npos ? std::string() : foldedForSearch(trimmed(address.substr(comma + 1)));
    // An empty name is a prefix of every key, so it would match all the places.
    if (name.empty() || limit == 0)
        return {};

    std::vector<const Place *> matches;
    // Sorted keys put all those with a given prefix side by side. For "par" among "oslo", "paris",
    // "parma" and "pau", the search starts at "paris" and the loop stops at "pau".
    auto entry =
        std::lower_bound(index_.begin(), index_.end(), name,
                         [this](const IndexEntry &e, const std::string &term) { return key(e) < term; });
    for (; entry != index_.end() && key(*entry).starts_with(name); ++entry) {
        const Place &place = places_[entry->place];
        // The country is matched by prefix too, so part of its name is enough. A place without a
        // country is left out whenever one is asked for.
        if (country.empty() || (place.country != NO_COUNTRY &&
                                foldedForSearch(countryNames_[place.country]).starts_with(country)))
            matches.push_back(&place);
    }
    const auto morePopulous = [](const Place *a, const Place *b) {
        return a->population != b->population ? a->population > b->population : a->name < b->name;
    };
    // Only the first `limit` matches are put in order; the order of the rest is unspecified, so
    // nothing past `end` may be used.
    const auto end = matches.begin() + std::ptrdiff_t(std::min(limit, matches.size()));
    std::partial_sort(matches.begin(), end, matches.end(), morePopulous);

    std::vector<Placemark> result;
    for (auto it = matches.begin(); it != end; ++it)
        result.push_back(placemark(**it));
    return result;
}

// The bounds are tested first to spare most outlines the walk over their rings. If outlines
// overlap, the first in file order wins.
const PlaceDatabase::CountryOutline *PlaceDatabase::countryAt(const LatLon &location) const {
    for (const auto &country : countries_)
        if (location.lat() >= country.minLat && location.lat() <= country.maxLat &&
            location.lon() >= country.minLon && location.lon() <= country.maxLon &&
            ringsContain(country.rings, location))
            return &country;
    return nullptr;
}

std::optional<Placemark> PlaceDatabase::reverseGeocode(const LatLon &location) const {
    const Place *nearest = nullptr;
    // Starting at the maximum rules out places beyond it. The comparison below includes equality,
    // so a place exactly at the maximum counts and a later place wins a tie.
    double nearestDistance = NEAREST_PLACE_MAX_DISTANCE;
    for (const auto &place : places_) {
        // A degree of latitude is over 110 km everywhere: places farther apart than that cannot win.
        static_assert(NEAREST_PLACE_MAX_DISTANCE < 110000);
        if (std::abs(place.location.lat - location.lat()) > 1.0)
            continue;
        const double distance = location.distanceFrom(LatLon(place.location.lat, place.location.lon));
        if (distance <= nearestDistance) {
            nearest = &place;
            nearestDistance = distance;
        }
    }
    const CountryOutline *country = countryAt(location);
    if (!nearest && !country)
        return std::nullopt;

    Placemark result;
    // With a place found, the result carries that place's position, not the one asked about.
    if (nearest)
        result = placemark(*nearest);
    else
        result.location = location;
    // The outline around the location overrides the nearest place's own country, since that place
    // may lie across a border. Without an outline the place's country stands. The country serves
    // as the name only when no place was near enough.
    if (country) {
        result.country = std::string(country->name);
        if (!result.name)
            result.name = result.country;
    }
    return result;
}

} // namespace qz
