#pragma once

#include "MapOptions.h"

namespace qz {
class UserDefaults;
}

namespace quorza {

struct CommandLine;

// Where the program takes the user's position from: the command line's --location or --nmea-log,
// else the settings' "FixedLocation". Without any of them location stays off.
class LocationSetting {
public:
    static void apply(const CommandLine &commandLine, const qz::UserDefaults &defaults,
                      qz::MapOptions &options);
    // Whether the command line asked for the location, so the program shows it at the start.
    static bool requested(const CommandLine &commandLine);
};

} // namespace quorza
