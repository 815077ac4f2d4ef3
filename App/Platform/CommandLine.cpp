/*
 * Parses the arguments and prints the help from one table, OPTIONS. A row holds an option's name,
 * its help texts and a function that checks the value and stores it in a CommandLine member.
 * parse() looks up an argument, fetches its value if the row asks for one and calls that function;
 * usage() walks the same rows. The small factories ahead of the table build the functions that
 * several rows share.
 */
#include "Platform/CommandLine.h"

#include "Platform/Location/FixedLocation.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace quorza {

namespace {
// The whole text must be a number: "12x" stops before the end and is refused, as are an empty
// text, 0 and a value too large for an int. from_chars skips no leading spaces and takes no plus
// sign.
std::optional<int> parsePositiveInt(const std::string &text) {
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0)
        return std::nullopt;
    return value;
}

// Millimetres of a printable marker edge.
std::optional<double> parseMarkerSize(const std::string &text) {
    double value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Written as a negated range so that "nan", which from_chars accepts, fails as well.
    if (ec != std::errc() || ptr != end || !(value >= 10 && value <= 2000))
        return std::nullopt;
    return value;
}

// The scheme must be in lower case with at least one character after it.
bool isHTTPURL(const std::string &text) {
    for (const char *scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// Takes an option's value into the command line; false with `error` set when it does not fit.
using Apply = std::function<bool(CommandLine &, const std::string &option, const std::string &value,
                                 std::string &error)>;

// One row of the table. Rows are initialised by position, so a new field belongs at the end with a
// default, as `alias` has, or every row must change.
struct Option {
    const char *name;
    // What the option takes ("URL"), or null for a switch.
    const char *argument;
    // The same for "--x needs ..." messages.
    const char *needs;
    // Lines after the first are indented under it in the help.
    const char *help;
    // Gets the option as typed, for use in messages, and an empty value for a switch. When it
    // returns false, parse() gives up.
    Apply apply;
    // A second spelling. usage() does not print it, so the help text has to mention it.
    const char *alias = nullptr;
};

// The member pointer lets one function serve the switches; the texts are ignored and it cannot
// fail.
Apply flag(bool CommandLine::*member) {
    return [member](CommandLine &commandLine, const std::string &, const std::string &, std::string &) {
        commandLine.*member = true;
        return true;
    };
}

// `int` or `std::optional<int>` members.
template <typename Number>
Apply positiveNumber(Number CommandLine::*member) {
    return [member](CommandLine &commandLine, const std::string &option, const std::string &value,
                    std::string &error) {
        const auto number = parsePositiveInt(value);
        if (!number) {
            error = option + " needs a positive whole number, got '" + value + "'";
            return false;
        }
        // Assigning a plain int suits both kinds of member; an optional one becomes set.
        commandLine.*member = *number;
        return true;
    };
}

Apply webAddress(std::optional<std::string> CommandLine::*member) {
    return [member](CommandLine &commandLine, const std::string &option, const std::string &value,
                    std::string &error) {
        // The engine appends paths that start with '/'.
        std::string trimmed = value;
        while (!trimmed.empty() && trimmed.back() == '/')
            trimmed.pop_back();
        if (!isHTTPURL(trimmed)) {
            error = option + " needs an http:// or https:// URL, got '" + value + "'";
            return false;
        }
        commandLine.*member = trimmed;
        return true;
    };
}

// Any text but an empty one.
Apply nonEmpty(std::optional<std::string> CommandLine::*member, std::string needs) {
    // `needs` is captured by copy because the function lives on in the table after this call
    // returns.
    return [member, needs](CommandLine &commandLine, const std::string &option, const std::string &value,
                           std::string &error) {
        if (value.empty()) {
            error = option + " needs " + needs;
            return false;
        }
        commandLine.*member = value;
        return true;
    };
}

// The help lists the rows in this order. A new option needs a row here and, for its value, a
// member in CommandLine. Both `argument` and `needs` are null for a switch; an option with a value
// needs both, since parse() puts `needs` in its message when the value is missing.
const Option OPTIONS[] = {
    {"--headless", nullptr, nullptr, "draw the globe without a window, write it as a PNG and print its path",
     flag(&CommandLine::headless)},
    {"--output", "FILE", "a file name", "where --headless writes the PNG (default quorza3d-snapshot.png)",
     [](CommandLine &commandLine, const std::string &option, const std::string &value, std::string &error) {
         if (value.empty()) {
             error = option + " needs a file name";
             return false;
         }
         commandLine.output = value;
         return true;
     }},
    {"--frames", "N", "a number of frames",
     "frames to run at least before the headless snapshot, which also waits\nfor the imagery (default 3)",
     positiveNumber(&CommandLine::frames)},
    {"--tiles-url", "URL", "a URL",
     "satellite tile service (default: the settings' or a built-in stand-in): a\nbase URL or a template such "
     "as "
     "https://host/{z}/{x}/{y}.jpg ({-y}: TMS rows)",
     webAddress(&CommandLine::tilesURL)},
    {"--terrain-url", "URL", "a URL",
     "terrain tile service (default: the settings' or a built-in stand-in), the same",
     webAddress(&CommandLine::terrainURL)},
    {"--tiles-mbtiles", "FILE", "an MBTiles file",
     "satellite tiles from an MBTiles package (served by the built-in stand-in)",
     nonEmpty(&CommandLine::tilesPackage, "an MBTiles file")},
    {"--terrain-mbtiles", "FILE", "an MBTiles file", "terrain-RGB tiles from an MBTiles package",
     nonEmpty(&CommandLine::terrainPackage, "an MBTiles file")},
    {"--terrain-key", "KEY", "a key", "key for the terrain tile service",
     [](CommandLine &commandLine, const std::string &, const std::string &value, std::string &) {
         // Not checked, so this option can fail only when no value follows it.
         commandLine.terrainKey = value;
         return true;
     }},
    {"--feed-url", "URL", "a URL", "flight-data service (default: the settings' or a built-in stand-in)",
     webAddress(&CommandLine::feedURL)},
    {"--santa", "MODE", "on, off or auto",
     "Santa's sleigh in the built-in stand-in's traffic: on, off, or auto (from 1 to\n26 December)",
     [](CommandLine &commandLine, const std::string &option, const std::string &value, std::string &error) {
         const auto mode = qz::SantaOptions::parseMode(value);
         if (!mode) {
             error = option + " needs on, off or auto, got '" + value + "'";
             return false;
         }
         commandLine.santa = *mode;
         return true;
     }},
    {"--location", "LAT,LON", "LAT,LON",
     "show the user's location there (default: the settings' FixedLocation)",
     [](CommandLine &commandLine, const std::string &option, const std::string &value, std::string &error) {
         // Stored before the test; a failure does no harm, because parse() then returns no command
         // line at all.
         commandLine.location = qz::FixedLocation::parse(value);
         if (!commandLine.location) {
             error = option + " needs LAT,LON in degrees, got '" + value + "'";
             return false;
         }
         return true;
     }},
    {"--nmea-log", "FILE", "a file name", "show the user's location replayed from a GPS receiver's NMEA log",
     [](CommandLine &commandLine, const std::string &, const std::string &value, std::string &) {
         commandLine.nmeaLog = value;
         return true;
     }},
    {"--ar-camera", "DEVICE", "a camera",
     "the AR mode's camera: a V4L2 device (/dev/video0, or its number) or\nsimulated (default: the settings' "
     "ARCamera, else /dev/video0 when there is one,\nelse simulated)",
     nonEmpty(&CommandLine::arCamera, "a camera")},
    {"--ar-marker-size", "MM", "a size in millimetres",
     "edge of the printed AR marker's black square (default: the settings'\nARMarkerSize, else 100)",
     [](CommandLine &commandLine, const std::string &option, const std::string &value, std::string &error) {
         const auto millimetres = parseMarkerSize(value);
         if (!millimetres) {
             error = option + " needs a size in millimetres from 10 to 2000, got '" + value + "'";
             return false;
         }
         // Typed in millimetres, kept in metres: "100" becomes 0.1.
         commandLine.arMarkerSize = *millimetres / 1000;
         return true;
     }},
    {"--ar-calibration", "FILE", "a file name",
     "the webcam's calibration for AR, OpenCV YAML with camera_matrix and\ndistortion_coefficients (default: "
     "the settings' ARCalibrationFile)",
     nonEmpty(&CommandLine::arCalibration, "a file name")},
    {"--no-tutorial", nullptr, nullptr,
     "start without the first-run tutorial; it still shows on the next start\nwithout this option",
     flag(&CommandLine::skipTutorial)},
    {"--frame-report", "N", "a number of frames",
     "measure the window: once the traffic is in, fly the camera for N frames,\nprint the time to the first "
     "frame with traffic and the frame times, and quit",
     positiveNumber(&CommandLine::frameReport)},
    {"--version", nullptr, nullptr, "print the version and exit", flag(&CommandLine::showVersion)},
    {"--help", nullptr, nullptr, "show this help and exit (also -h)", flag(&CommandLine::showHelp), "-h"},
};

// Names must match in full, so "--frames=5" is not found. The pointer leads into the static table
// and stays valid.
const Option *findOption(const std::string &name) {
    auto found = std::find_if(std::begin(OPTIONS), std::end(OPTIONS), [&](const Option &option) {
        // The null test comes first, as comparing a string with a null pointer is undefined.
        return name == option.name || (option.alias && name == option.alias);
    });
    return found == std::end(OPTIONS) ? nullptr : found;
}

// Written by hand, unlike the option list, so changes to the settings, paths or variables named
// here have to be made in this text too.
constexpr std::string_view FILES_HELP =
    "\nFiles:\n"
    "  $XDG_CONFIG_HOME/quorza3d/settings.json\n"
    "      settings: satelliteTileEndpoint, terrainTileEndpoint, terrainTileAPIKey,\n"
    "      satelliteTileMBTiles, terrainTileMBTiles, flightDataEndpoint,\n"
    "      speedUnit (0 knots, 1 mph, 2 km/h),\n"
    "      altitudeUnit (0 feet, 1 metres), analyticsEnabled (true keeps a usage log),\n"
    "      ARCamera, ARMarkerSize (mm), ARCalibrationFile,\n"
    "      FixedLocation (\"LAT,LON\": the user's location without --location)\n"
    "  $XDG_CACHE_HOME/quorza3d/                tiles kept between runs\n"
    "  $XDG_STATE_HOME/quorza3d/crashes/        crash reports, named on the next start\n"
    "  $XDG_STATE_HOME/quorza3d/analytics.jsonl the usage log; never sent anywhere\n"
    "Without the variables: ~/.config, ~/.cache and ~/.local/state.\n"
    "\nEnvironment:\n"
    "  QZ_RESOURCE_PATH   folders searched first for resources (colon-separated)\n"
    "  QZ_DATA_CACHE      the built-in stand-in's source data (default: the installed copy)\n"
    "  QZ_FRAME_LOG       a file that gets frame times every 10 s (frames, mean and max ms)\n"
    "  MESA_SHADER_CACHE_DISABLE  set: the shader cache stays as set (it is turned off on a full disk)\n";
} // namespace

// Expects the arguments without the program name, as the first one is already looked up as an
// option. It stops at the first error, and a repeated option overwrites its earlier value. The
// help and version switches only set their flags: a bad argument after them still fails the parse.
std::optional<CommandLine> CommandLine::parse(const std::vector<std::string> &arguments, std::string &error) {
    CommandLine commandLine;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const Option *option = findOption(argument);
        if (!option) {
            error = "unknown argument '" + argument + "' (see --help)";
            return std::nullopt;
        }
        std::string value;
        // The next argument is taken as the value whatever it looks like. That lets a value begin
        // with a minus sign, as a southern latitude does, but "--output --headless" names a file
        // "--headless".
        if (option->argument) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs " + option->needs;
                return std::nullopt;
            }
            // Moves the index on too, so the loop does not look the value up as an option.
            value = arguments[++i];
        }
        if (!option->apply(commandLine, argument, value, error))
            return std::nullopt;
    }
    return commandLine;
}

// Help texts start at column 22, and their further lines are indented to match.
std::string CommandLine::usage() {
    constexpr std::size_t HELP_COLUMN = 22;
    std::string text = "Usage: quorza3d [options]\n";
    for (const Option &option : OPTIONS) {
        std::string head = std::string("  ") + option.name;
        if (option.argument)
            head += std::string(" ") + option.argument;
        // Pads to the column, or by two spaces when the head is too long: "  --frames N" grows
        // from 12 to 22 characters, while "  --tiles-mbtiles FILE", already 22, grows to 24 and
        // pushes its first help line right by two.
        head.resize(std::max(HELP_COLUMN, head.size() + 2), ' ');
        text += head;
        for (const char *c = option.help; *c; ++c) {
            text += *c;
            if (*c == '\n')
                text += std::string(HELP_COLUMN, ' ');
        }
        text += '\n';
    }
    return text + std::string(FILES_HELP);
}

} // namespace quorza
