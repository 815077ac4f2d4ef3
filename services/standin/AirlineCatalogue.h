#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// An operating airline with the codes a flight number and callsign are made from.
struct SimAirline {
    std::string icao;
    std::string iata;
    std::string name;
    std::string callsign;
    // ISO 3166 code; empty when the country is not known.
    std::string country;
};

// The airlines of the airline list (active, with a three-letter ICAO and two-character IATA code
// and a callsign), their countries turned into codes with the country list.
class AirlineCatalogue {
public:
    static std::optional<AirlineCatalogue> load(const std::filesystem::path &airlinesPath,
                                                const std::filesystem::path &countriesPath);

    const std::vector<SimAirline> &airlines() const { return airlines_; }

private:
    std::vector<SimAirline> airlines_;
};

} // namespace qz
