#pragma once

#include "MapOptions.h"

namespace qz {
class UserDefaults;
}

namespace quorza {

struct CommandLine;

// The AR mode's camera, printed marker size and webcam calibration: from the command line, else the
// settings ("ARCamera", "ARMarkerSize" in millimetres, "ARCalibrationFile"), else the first webcam or
// the simulated session, a 100 mm marker and no calibration.
class ARSetting {
public:
    static constexpr const char *CAMERA_KEY = "ARCamera";
    static constexpr const char *MARKER_SIZE_KEY = "ARMarkerSize";
    static constexpr const char *CALIBRATION_KEY = "ARCalibrationFile";

    static void apply(const CommandLine &commandLine, const qz::UserDefaults &defaults,
                      qz::MapOptions &options);
};

} // namespace quorza
