/*
 * Fills the AR session options field by field, so a marker size from the command line can go with
 * a camera from the settings.
 */
#include "Platform/ARSetting.h"

#include "Platform/CommandLine.h"
#include "Platform/UserDefaults.h"

namespace quorza {

void ARSetting::apply(const CommandLine &commandLine, const qz::UserDefaults &defaults,
                      qz::MapOptions &options) {
    qz::ARSessionOptions &ar = options.arSession;
    const auto camera = defaults.stringForKey(CAMERA_KEY);
    // An empty camera name in the settings counts as unset.
    ar.camera = commandLine.arCamera.value_or(camera && !camera->empty() ? *camera : qz::defaultARCamera());
    // A bad setting is corrected by the session, which says so in the log.
    const double settingMillimetres = defaults.doubleForKey(MARKER_SIZE_KEY);
    // A setting of 0 counts as unset. A stored 100 becomes 0.1, as the command line's value is
    // already in metres.
    ar.markerSize = commandLine.arMarkerSize.value_or(settingMillimetres != 0 ? settingMillimetres / 1000
                                                                              : qz::DEFAULT_AR_MARKER_SIZE);
    ar.calibrationFile =
        commandLine.arCalibration.value_or(defaults.stringForKey(CALIBRATION_KEY).value_or(""));
}

} // namespace quorza
