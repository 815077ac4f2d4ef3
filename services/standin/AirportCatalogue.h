#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// The airports with scheduled service that the simulated traffic flies between: large and
// medium airports with an IATA code, from the airport list's CSV.
struct SimAirport {
    std::string iata;
    std::string icao;
    std::string name;
    std::string city;
    // ISO 3166 code.
    std::string country;
    double latitude = 0;
    double longitude = 0;
    bool large = false;
    // IANA zone name; empty when unknown.
    std::string zone;
};

class AirportCatalogue {
public:
    // None when the file cannot be read or lists no usable airport. `zonesPath` (lines
    // "IATA,Zone") may be missing: the airports then have no zone.
    static std::optional<AirportCatalogue> load(const std::filesystem::path &csvPath,
                                                const std::filesystem::path &zonesPath);
    // The fields of one CSV line; quoted fields may hold commas and doubled quotes.
    static std::vector<std::string> splitCSVLine(std::string_view line);

    const std::vector<SimAirport> &airports() const { return airports_; }

private:
    std::vector<SimAirport> airports_;
};

} // namespace qz
