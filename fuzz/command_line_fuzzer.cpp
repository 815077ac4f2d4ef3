// The program's command line: arguments split at NUL bytes. What is accepted reads as usable
// values, and the service addresses it names as templates or URLs without crashing.
#include "Platform/CommandLine.h"
#include "Platform/Net/URL.h"
#include "Tiles/TileURLTemplate.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Tries the address as a tile template first and as a plain URL otherwise; text that is neither
// passes quietly. A template that fails to parse must say why, or the fuzzer traps. The expanded
// results are dropped, as only a crash matters.
void readAddress(const std::optional<std::string> &address) {
    if (!address)
        return;
    std::string error;
    if (qz::TileURLTemplate::isTemplate(*address)) {
        if (auto tiles = qz::TileURLTemplate::parse(*address, error))
            (void)tiles->expand(3, 5, 4);
        else if (error.empty())
            __builtin_trap();
    } else if (auto url = qz::URL::fromString(*address)) {
        (void)url->absoluteString();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Stands in the program name's place, as argv[0] would.
    std::vector<std::string> arguments{"quorza3d"};
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    while (!rest.empty()) {
        // "a", NUL, "b" gives two arguments. Two NULs in a row give an empty one between them,
        // while a NUL at the very end adds nothing.
        const auto end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string error;
    const auto commandLine = quorza::CommandLine::parse(arguments, error);
    if (!commandLine) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    // Written as negated comparisons so that NaN, which fails every comparison, traps as well.
    if (commandLine->location &&
        (!(std::abs(commandLine->location->lat()) <= 90) || !(std::abs(commandLine->location->lon()) <= 180)))
        __builtin_trap();
    readAddress(commandLine->tilesURL);
    readAddress(commandLine->terrainURL);
    readAddress(commandLine->feedURL);
    return 0;
}
