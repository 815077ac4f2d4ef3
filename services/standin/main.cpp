// qz-standin: the stand-in tile and flight-data service as a program of its own.
#include "StandinServer.h"
#include "TileAddress.h"
#include "WorldTraffic.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

// Printed to standard output for --help and to standard error after a bad command line. The
// defaults are plain text here, so a change to the 20000 aircraft or the seed 2026 in
// WorldTrafficOptions has to be repeated by hand.
constexpr const char *USAGE =
    "usage: qz-standin [--port N] [--bind ADDRESS] [--data DIR] [--cache DIR] [--terrain-key KEY]\n"
    "                  [--threads N] [--traffic N] [--seed N] [--aircraft-json SOURCE] [--sbs SOURCE]\n"
    "                  [--faults LIST] [--tiles-mbtiles FILE] [--terrain-mbtiles FILE] [--santa "
    "on|off|auto]\n"
    "  --port N           port to listen on (default 0: a free port)\n"
    "  --bind ADDRESS     address to listen on (default 127.0.0.1)\n"
    "  --data DIR         data fetched by scripts/fetch-data.sh (default: the build tree's)\n"
    "  --cache DIR        where finished tiles are kept (default $XDG_CACHE_HOME/quorza3d/standin;\n"
    "                     an empty DIR turns the disk cache off)\n"
    "  --terrain-key KEY  the key terrain requests must carry (empty: none needed)\n"
    "  --tiles-mbtiles FILE    serve the satellite tiles from an MBTiles package\n"
    "  --terrain-mbtiles FILE  serve the terrain-RGB tiles from an MBTiles package\n"
    "  --threads N        requests served at once (default 8)\n"
    "  --traffic N        simulated aircraft airborne at once (default 20000)\n"
    "  --seed N           seed of the simulated traffic (default 2026)\n"
    "  --aircraft-json SOURCE  serve a receiver's traffic instead: its aircraft.json (http:// URL or file)\n"
    "  --sbs SOURCE       serve a receiver's BaseStation feed instead (HOST:PORT, or a recorded file)\n"
    "  --faults LIST      flight-data faults, e.g. delay=2,status=503,truncate,invalid-json,disabled,\n"
    "                     skew=30,drop=0.1,rate=0.5 (each applied to that share of the replies)\n"
    "  --santa MODE       Santa's sleigh in the traffic: on, off, or auto (default: from 1 to 26 December)\n";

// Gives the parsed number, or nothing if the text is no number or lies above maximum, which itself
// is still allowed. There is no lower limit here; a caller that cannot take 0, such as --threads,
// checks that itself.
std::optional<int> number(std::string_view text, int maximum) {
    auto value = qz::parseTileNumber(text);
    if (!value || *value > maximum)
        return std::nullopt;
    return value;
}

} // namespace

// Reads the options into one config, starts the server from it and then sleeps until SIGINT or
// SIGTERM. Exit status 2 means a bad command line, 1 a server that did not start, and 0 a normal
// stop or --help.
int main(int argc, char **argv) {
    qz::StandinConfig config;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << USAGE;
            return 0;
        }
        // Past this point an option takes exactly one value, so --help, which takes none, has to
        // be handled above.
        if (i + 1 >= argc) {
            std::cerr << "qz-standin: " << option
                      << (option.starts_with("--") ? " needs a value\n" : ": unknown\n") << USAGE;
            return 2;
        }
        // Steps over the value, so that the loop's own increment lands on the next option. An
        // empty value is possible, and --cache relies on it to turn the disk cache off.
        std::string value = argv[++i];
        std::optional<int> parsed;
        // Each branch tests the name and the value together, so a known option with a bad value
        // matches no branch and ends in the last else. With --port 70000, number() gives nothing
        // because 70000 is above 65535, and the program reports a bad option and returns 2.
        if (option == "--port" && (parsed = number(value, 65535)))
            config.port = *parsed;
        else if (option == "--threads" && (parsed = number(value, 256)) && *parsed > 0)
            config.threadCount = *parsed;
        else if (option == "--bind")
            config.bindAddress = value;
        else if (option == "--data")
            config.dataDirectory = value;
        else if (option == "--cache")
            config.cacheDirectory = value;
        else if (option == "--terrain-key")
            config.terrainKey = value;
        else if (option == "--tiles-mbtiles" && !value.empty())
            config.satelliteTilePackage = value;
        else if (option == "--terrain-mbtiles" && !value.empty())
            config.terrainTilePackage = value;
        else if (option == "--traffic" && (parsed = number(value, qz::WorldTrafficOptions::MAX_AIRCRAFT)))
            config.flightData.trafficCount = *parsed;
        else if (option == "--seed" && (parsed = number(value, 2000000000)))
            config.flightData.seed = std::uint64_t(*parsed);
        else if (option == "--aircraft-json" && !value.empty())
            config.flightData.aircraftJSON = value;
        else if (option == "--sbs" && !value.empty())
            config.flightData.sbs = value;
        else if (option == "--santa" && qz::SantaOptions::parseMode(value))
            config.flightData.santa.mode = *qz::SantaOptions::parseMode(value);
        else if (option == "--faults") {
            std::string error;
            // The parser supplies its own message, which says more about a faulty list than the
            // general "bad option" line.
            auto faults = qz::FlightDataFaults::parse(value, error);
            if (!faults) {
                std::cerr << "qz-standin: " << error << "\n";
                return 2;
            }
            config.flightData.faults = *faults;
        } else {
            std::cerr << "qz-standin: bad option " << option << " " << value << "\n" << USAGE;
            return 2;
        }
    }

    // Blocked before the server's threads exist, so that only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A thread inherits the signal mask of the one that creates it, so this has to come before the
    // server is made and started. A signal that arrives during start-up stays pending and ends the
    // sigwait at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    qz::StandinServer server(config);
    if (!server.start())
        return 1;
    // The flush matters: the process blocks next, and a program reading this line through a pipe
    // would otherwise wait for it. With port 0 it is how the caller learns which port was taken.
    std::cout << "listening on " << server.url() << std::endl;

    int received = 0;
    // Either signal leads to the same stop, so the number received is not looked at.
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
