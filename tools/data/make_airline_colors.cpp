// Writes the program's airline colour table: every airline of the airline list by its ICAO code,
// in the colour the stand-in draws its logo in.
//
//   qz-make-airline-colors AIRLINES.json COUNTRIES.json OUTPUT.json

#include "AirlineCatalogue.h"
#include "AirlineLogo.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qz-make-airline-colors AIRLINES.json COUNTRIES.json OUTPUT.json\n");
        return 2;
    }
    const auto catalogue = qz::AirlineCatalogue::load(argv[1], argv[2]);
    if (!catalogue) {
        std::fprintf(stderr, "qz-make-airline-colors: no airlines in %s\n", argv[1]);
        return 1;
    }
    nlohmann::json table = nlohmann::json::object();
    for (const auto &airline : catalogue->airlines()) {
        const auto [r, g, b] = qz::AirlineLogo::colour(airline.icao);
        table[airline.icao] = {r, g, b};
    }
    std::ofstream output(argv[3], std::ios::binary);
    output << table.dump();
    if (!output) {
        std::fprintf(stderr, "qz-make-airline-colors: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
