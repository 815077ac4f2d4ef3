#include "Platform/CommandLine.h"

#include "Platform/Location/FixedLocation.h"

#include <charconv>

namespace quorza {

namespace {
std::optional<int> parsePositiveInt(const std::string &text) {
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0)
        return std::nullopt;
    return value;
}

bool isHTTPURL(const std::string &text) {
    for (const char *scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}
} // namespace

std::optional<CommandLine> CommandLine::parse(const std::vector<std::string> &arguments, std::string &error) {
    CommandLine commandLine;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        auto value = [&](const char *what) -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs " + what;
                return std::nullopt;
            }
            return arguments[++i];
        };
        auto url = [&](std::optional<std::string> &into) {
            auto text = value("a URL");
            if (!text)
                return false;
            // The engine appends paths that start with '/'.
            std::string trimmed = *text;
            while (!trimmed.empty() && trimmed.back() == '/')
                trimmed.pop_back();
            if (!isHTTPURL(trimmed)) {
                error = argument + " needs an http:// or https:// URL, got '" + *text + "'";
                return false;
            }
            into = trimmed;
            return true;
        };

        if (argument == "--help" || argument == "-h") {
            commandLine.showHelp = true;
        } else if (argument == "--version") {
            commandLine.showVersion = true;
        } else if (argument == "--headless") {
            commandLine.headless = true;
        } else if (argument == "--frames") {
            auto text = value("a number of frames");
            if (!text)
                return std::nullopt;
            auto frames = parsePositiveInt(*text);
            if (!frames) {
                error = "--frames needs a positive whole number, got '" + *text + "'";
                return std::nullopt;
            }
            commandLine.frames = *frames;
        } else if (argument == "--output") {
            auto text = value("a file name");
            if (!text)
                return std::nullopt;
            if (text->empty()) {
                error = "--output needs a file name";
                return std::nullopt;
            }
            commandLine.output = *text;
        } else if (argument == "--tiles-url") {
            if (!url(commandLine.tilesURL))
                return std::nullopt;
        } else if (argument == "--terrain-url") {
            if (!url(commandLine.terrainURL))
                return std::nullopt;
        } else if (argument == "--terrain-key") {
            auto text = value("a key");
            if (!text)
                return std::nullopt;
            commandLine.terrainKey = *text;
        } else if (argument == "--feed-url") {
            if (!url(commandLine.feedURL))
                return std::nullopt;
        } else if (argument == "--location") {
            auto text = value("LAT,LON");
            if (!text)
                return std::nullopt;
            commandLine.location = qz::FixedLocation::parse(*text);
            if (!commandLine.location) {
                error = "--location needs LAT,LON in degrees, got '" + *text + "'";
                return std::nullopt;
            }
        } else if (argument == "--nmea-log") {
            auto text = value("a file name");
            if (!text)
                return std::nullopt;
            commandLine.nmeaLog = *text;
        } else {
            error = "unknown argument '" + argument + "' (see --help)";
            return std::nullopt;
        }
    }
    return commandLine;
}

std::string CommandLine::usage() {
    return "Usage: quorza3d [options]\n"
           "  --headless          draw the globe without a window, write it as a PNG and print its path\n"
           "  --output FILE       where --headless writes the PNG (default quorza3d-snapshot.png)\n"
           "  --frames N          frames to run at least before the headless snapshot, which also waits\n"
           "                      for the imagery (default 3)\n"
           "  --tiles-url URL     satellite tile service (default: the settings' or a built-in stand-in)\n"
           "  --terrain-url URL   terrain tile service (default: the settings' or a built-in stand-in)\n"
           "  --terrain-key KEY   key for the terrain tile service\n"
           "  --feed-url URL      flight-data service (default: the settings' or a built-in stand-in)\n"
           "  --location LAT,LON  show the user's location there (default: the settings' FixedLocation)\n"
           "  --nmea-log FILE     show the user's location replayed from a GPS receiver's NMEA log\n"
           "  --version           print the version and exit\n"
           "  --help              show this help\n";
}

} // namespace quorza
