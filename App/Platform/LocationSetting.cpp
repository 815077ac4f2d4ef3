/*
 * Fills the location options from the command line, and from the settings only when the command
 * line names no source.
 */
#include "Platform/LocationSetting.h"

#include "Platform/CommandLine.h"
#include "Platform/Location/FixedLocation.h"
#include "Platform/UserDefaults.h"

namespace quorza {

void LocationSetting::apply(const CommandLine &commandLine, const qz::UserDefaults &defaults,
                            qz::MapOptions &options) {
    options.fixedLocation = commandLine.location;
    options.locationReplayLog = commandLine.nmeaLog.value_or("");
    // With a replay log alone the fixed location stays empty, so a stored position does not
    // compete with the log.
    if (!requested(commandLine))
        options.fixedLocation = qz::FixedLocation::fromDefaults(defaults);
}

bool LocationSetting::requested(const CommandLine &commandLine) {
    return commandLine.location || commandLine.nmeaLog;
}

} // namespace quorza
