// Makes the program's airport catalogue from the OurAirports table: every airport with an IATA code
// and scheduled service, and every airport whose ground plan the program ships. Rows are
//   [name, city, country, IATA, ICAO, latitude, longitude, major, type, display]
// with the coordinates as text and the flags as "1" or "0".
//
//   qz-make-airports AIRPORTS.csv COUNTRIES.json OUTPUT.json

#include "Airports/AirportGeometryList.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// One record of RFC 4180 text: quoted fields may hold commas, doubled quotes and line breaks.
bool readRecord(std::istream &in, std::vector<std::string> &fields) {
    // Reads character by character, with quoted as the one state. The text "a ""b"", c",d gives
    // the two fields a "b", c and d.
    fields.clear();
    // Looking ahead before reading keeps the line break at the end of the file from producing one
    // more, empty record.
    if (in.peek() == EOF)
        return false;
    std::string field;
    bool quoted = false;
    for (int c; (c = in.get()) != EOF;) {
        if (quoted) {
            if (c == '"' && in.peek() == '"')
                field += static_cast<char>(in.get());
            else if (c == '"')
                quoted = false;
            else
                field += static_cast<char>(c);
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            // A line break ends the record here, outside quotes; inside quotes it was added to the
            // field above.
            break;
        } else if (c != '\r') {
            // Carriage returns outside quotes are dropped, so files with CRLF line ends read the
            // same.
            field += static_cast<char>(c);
        }
    }
    // The last field has no comma after it, so it is stored here, also when the file ends without
    // a line break.
    fields.push_back(std::move(field));
    return true;
}

json textOrNull(const std::string &text) {
    return text.empty() ? json(nullptr) : json(text);
}

bool isCode(const std::string &text, std::size_t length) {
    // The lambda takes unsigned char because isalnum is undefined for negative values, which UTF-8
    // bytes can be as plain char.
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qz-make-airports AIRPORTS.csv COUNTRIES.json OUTPUT.json\n");
        return 2;
    }
    std::ifstream countriesIn(argv[2]);
    // With exceptions off, broken JSON yields a discarded value. That is no array, so the country
    // map stays empty and the rows get null as their country.
    const json countryList = json::parse(countriesIn, nullptr, false);
    std::map<std::string, std::string> countries;
    for (const auto &country : countryList.is_array() ? countryList : json::array())
        countries[country.value("code", "")] = country.value("name", "");

    std::ifstream in(argv[1]);
    std::vector<std::string> header, fields;
    if (!readRecord(in, header)) {
        std::fprintf(stderr, "qz-make-airports: %s is empty\n", argv[1]);
        return 1;
    }
    // Columns are found by their header name, so their order in the table does not matter.
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < header.size(); ++i)
        column[header[i]] = i;
    for (const char *name : {"ident", "type", "name", "latitude_deg", "longitude_deg", "iso_country",
                             "municipality", "scheduled_service", "gps_code", "iata_code"})
        if (!column.count(name)) {
            std::fprintf(stderr, "qz-make-airports: %s has no column %s\n", argv[1], name);
            return 1;
        }
    // Refers into the current record, so the result is valid until the next readRecord. The check
    // above ensures each name used here exists; otherwise the map would insert it with index 0.
    auto field = [&](const char *name) -> const std::string & {
        return fields[column[name]];
    };

    json rows = json::array();
    std::size_t major = 0, display = 0;
    while (readRecord(in, fields)) {
        // A record with another number of fields than the header is skipped, which also covers
        // blank lines and keeps the column indices in range.
        if (fields.size() != header.size())
            continue;
        const std::string &iata = field("iata_code");
        // The binary search needs the plan list to be sorted.
        const bool planned = std::binary_search(quorza::AIRPORTS_GEOMETRY_IATA_LIST.begin(),
                                                quorza::AIRPORTS_GEOMETRY_IATA_LIST.end(), iata);
        // A three-character code is required in both cases; a ground plan just replaces the need
        // for scheduled service.
        if (!isCode(iata, 3) || (field("scheduled_service") != "yes" && !planned))
            continue;
        const std::string &type = field("type");
        const bool isLarge = type == "large_airport";
        const bool isShown = isLarge || type == "medium_airport";
        // Prefers gps_code and falls back to ident. An ident such as XX-0001 has seven characters,
        // so without a usable gps_code the row gets null.
        const std::string icao = isCode(field("gps_code"), 4) ? field("gps_code")
                                 : isCode(field("ident"), 4)  ? field("ident")
                                                              : std::string();
        const auto country = countries.find(field("iso_country"));
        rows.push_back({field("name"), textOrNull(field("municipality")),
                        country == countries.end() ? json(nullptr) : json(country->second), iata,
                        textOrNull(icao), field("latitude_deg"), field("longitude_deg"), isLarge ? "1" : "0",
                        type, isShown ? "1" : "0"});
        // Adds 1 for true. Large airports count in both totals, since isLarge implies isShown.
        major += isLarge;
        display += isShown;
    }
    std::ofstream out(argv[3]);
    out << rows.dump();
    // Tested after the write, so it catches a failed open as well as a failed write.
    if (!out) {
        std::fprintf(stderr, "qz-make-airports: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("qz-make-airports: %zu airports (%zu major, %zu displayed)\n", rows.size(), major, display);
    return 0;
}
