/*
 * Joins two JSON arrays into a list of usable airlines. The country list is turned into a map from
 * name to code first, and then each airline record is filtered and given its country's code. An
 * airline list that cannot be read, or that leaves no usable entry, gives no catalogue, while an
 * unreadable country list only leaves the country fields empty.
 */
#include "AirlineCatalogue.h"

#include "Platform/JSONValue.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

namespace qz {

namespace {

// Parsing runs with exceptions off, so a missing or malformed file yields a discarded value and
// ends as nullopt, as does a document that is not an array.
std::optional<nlohmann::json> readJSON(const std::filesystem::path &path) {
    std::ifstream file(path);
    auto document = nlohmann::json::parse(file, nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    return document;
}

// With length 3 and digits false, "ABC" passes while "AB1" and "abc" fail.
bool isCode(const std::string &text, std::size_t length, bool digits) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [digits](char c) {
               return (c >= 'A' && c <= 'Z') || (digits && c >= '0' && c <= '9');
           });
}

std::string member(const nlohmann::json &object, const std::string &key) {
    return (JSONMember(object, key) >> [](const nlohmann::json &v) { return JSONString(v); }).value_or("");
}

} // namespace

std::optional<AirlineCatalogue> AirlineCatalogue::load(const std::filesystem::path &airlinesPath,
                                                       const std::filesystem::path &countriesPath) {
    auto airlines = readJSON(airlinesPath);
    if (!airlines)
        return std::nullopt;
    std::unordered_map<std::string, std::string> countryCodes;
    // emplace keeps the first code when a country name occurs twice.
    if (auto countries = readJSON(countriesPath))
        for (const auto &country : *countries)
            countryCodes.emplace(member(country, "name"), member(country, "code"));

    AirlineCatalogue catalogue;
    for (const auto &entry : *airlines) {
        SimAirline airline{member(entry, "icao"),
                           member(entry, "iata"),
                           member(entry, "name"),
                           member(entry, "callsign"),
                           {}};
        // The literal is the two characters backslash and N, which counts as having no callsign.
        if (member(entry, "active") != "Y" || !isCode(airline.icao, 3, false) ||
            !isCode(airline.iata, 2, true) || airline.callsign.empty() || airline.callsign == "\\N" ||
            airline.name.empty())
            continue;
        if (auto code = countryCodes.find(member(entry, "country")); code != countryCodes.end())
            airline.country = code->second;
        catalogue.airlines_.push_back(std::move(airline));
    }
    if (catalogue.airlines_.empty())
        return std::nullopt;
    return catalogue;
}

} // namespace qz
