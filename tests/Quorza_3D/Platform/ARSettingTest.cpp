/*
 * Runs the AR configuration through a table of cases that add one source at a time: nothing set,
 * settings only, then settings and arguments together. Each case builds its own settings store,
 * parses its arguments, lets ARSetting::apply fill fresh map options and compares the session's
 * camera, marker size and calibration file.
 */
#include "Platform/ARSetting.h"
#include "Platform/CommandLine.h"
#include "Platform/UserDefaults.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorza {
namespace {

// The command line wins over the settings, the settings over the defaults.
TEST(ARSettingTest, CommandLineThenSettingsThenDefaults) {
    const auto file =
        std::filesystem::temp_directory_path() / ("quorza3d-ar-" + std::to_string(::getpid()) + ".json");
    struct Case {
        std::vector<std::string> arguments;
        bool settings;
        std::string camera;
        double markerSize;
        std::string calibration;
    };
    const Case cases[] = {
        {{}, false, qz::defaultARCamera(), 0.10, ""},
        {{}, true, "/dev/video2", 0.15, "cam.yml"},
        {{"--ar-camera", "simulated", "--ar-marker-size", "62.5", "--ar-calibration", "other.yml"},
         true,
         "simulated",
         0.0625,
         "other.yml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Removed before the store is built, so that nothing kept from the previous case can pass
        // for a setting of this one.
        std::filesystem::remove(file);
        qz::UserDefaults defaults(file);
        if (c.settings) {
            defaults.setString("/dev/video2", ARSetting::CAMERA_KEY);
            // Sizes come in as millimetres and reach the options as metres: 150 here becomes 0.15,
            // and 62.5 on the command line becomes 0.0625.
            defaults.setDouble(150, ARSetting::MARKER_SIZE_KEY);
            defaults.setString("cam.yml", ARSetting::CALIBRATION_KEY);
        }
        std::string error;
        const auto commandLine = CommandLine::parse(c.arguments, error);
        ASSERT_TRUE(commandLine) << error;
        qz::MapOptions options;
        ARSetting::apply(*commandLine, defaults, options);
        EXPECT_EQ(options.arSession.camera, c.camera);
        EXPECT_DOUBLE_EQ(options.arSession.markerSize, c.markerSize);
        EXPECT_EQ(options.arSession.calibrationFile, c.calibration);
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace quorza
