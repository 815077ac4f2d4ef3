/*
 * Reads the airport CSV into a list of airports, using the header row to find each column. Each
 * later row is split, filtered by kind, scheduled service, IATA code and coordinates, and then
 * joined by IATA code with the time zones read from a second file. The zones are loaded before the
 * rows because each airport takes its zone as it is built. A missing header row or an empty result
 * gives no catalogue.
 */
#include "AirportCatalogue.h"

#include "Support/TextNumber.h"

#include <cmath>
#include <fstream>
#include <unordered_map>

namespace qz {

namespace {

// Splits at the first comma only and skips lines without one. The first entry for a code wins, and
// a file that cannot be opened gives an empty map.
std::unordered_map<std::string, std::string> readZones(const std::filesystem::path &path) {
    std::unordered_map<std::string, std::string> zones;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        auto comma = line.find(',');
        if (comma != std::string::npos)
            zones.emplace(line.substr(0, comma), line.substr(comma + 1));
    }
    return zones;
}

} // namespace

std::vector<std::string> AirportCatalogue::splitCSVLine(std::string_view line) {
    // Starting with one field means that an empty line gives one empty field, and "a,,b" gives
    // three fields with the middle one empty.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote. The extra increment
            // consumes the second, which would otherwise close the field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back().push_back(line[++i]);
            else if (c == '"')
                quoted = false;
            else
                fields.back().push_back(c);
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            // Carriage returns outside quotes are dropped, so a file with Windows line ends does
            // not leave one on its last column.
            fields.back().push_back(c);
        }
    }
    return fields;
}

std::optional<AirportCatalogue> AirportCatalogue::load(const std::filesystem::path &csvPath,
                                                       const std::filesystem::path &zonesPath) {
    std::ifstream file(csvPath);
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    // Columns by name, so that a reordered file still reads.
    auto header = splitCSVLine(line);
    auto column = [&](std::string_view name) -> std::size_t {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return i;
        return header.size();
    };
    const std::size_t type = column("type"), name = column("name"), lat = column("latitude_deg"),
                      lon = column("longitude_deg"), country = column("iso_country"),
                      city = column("municipality"), scheduled = column("scheduled_service"),
                      gps = column("gps_code"), iata = column("iata_code");
    const auto zones = readZones(zonesPath);

    AirportCatalogue catalogue;
    while (std::getline(file, line)) {
        auto fields = splitCSVLine(line);
        // A row with fewer fields than the header is skipped before it is indexed by column.
        if (fields.size() < header.size())
            continue;
        const std::string &kind = fields[type];
        if ((kind != "large_airport" && kind != "medium_airport") || fields[scheduled] != "yes" ||
            fields[iata].size() != 3)
            continue;
        auto latitude = parseNumber<double>(fields[lat]), longitude = parseNumber<double>(fields[lon]);
        if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
            continue;
        // The ICAO code is taken from the gps_code column, and only when it is four characters
        // long; otherwise it stays empty and the airport is still kept.
        SimAirport airport{fields[iata],
                           fields[gps].size() == 4 ? fields[gps] : "",
                           fields[name],
                           fields[city],
                           fields[country],
                           *latitude,
                           *longitude,
                           kind == "large_airport",
                           {}};
        if (auto zone = zones.find(airport.iata); zone != zones.end())
            airport.zone = zone->second;
        catalogue.airports_.push_back(std::move(airport));
    }
    if (catalogue.airports_.empty())
        return std::nullopt;
    return catalogue;
}

} // namespace qz
