/*
 * Checks where the map's location comes from: a fixed position or a replay log on the command
 * line, or a position in the settings. Each case fills a fresh store, parses its arguments and
 * lets LocationSetting::apply write into new map options. Whether location was asked for is a
 * separate question, answered from the command line alone.
 */
#include "Platform/LocationSetting.h"
#include "Platform/CommandLine.h"
#include "Platform/UserDefaults.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorza {
namespace {

// The command line's position or log wins over the settings' position; with none, location is off.
TEST(LocationSettingTest, CommandLineThenSettings) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("quorza3d-location-" + std::to_string(::getpid()) + ".json");
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> setting;
        std::optional<double> latitude;
        std::string log;
        // A position from the settings is applied but does not count as requested.
        bool requested;
    };
    // A space after the comma is accepted in the setting, and text that is no position leaves
    // location off. A replay log also sets the stored position aside, so the two are not combined.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, "", false},
        {{}, "47.45, 8.56", 47.45, "", false},
        {{}, "somewhere", std::nullopt, "", false},
        {{"--location", "-33.9,151.2"}, "47.45,8.56", -33.9, "", true},
        {{"--nmea-log", "drive.nmea"}, "47.45,8.56", std::nullopt, "drive.nmea", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::filesystem::remove(file);
        qz::UserDefaults defaults(file);
        if (c.setting)
            defaults.setString(*c.setting, "FixedLocation");
        std::string error;
        const auto commandLine = CommandLine::parse(c.arguments, error);
        ASSERT_TRUE(commandLine) << error;
        qz::MapOptions options;
        LocationSetting::apply(*commandLine, defaults, options);
        EXPECT_EQ(options.fixedLocation.has_value(), c.latitude.has_value());
        // 99 stands for no position on both sides; no real latitude exceeds 90, so it cannot match
        // one by chance.
        EXPECT_EQ(options.fixedLocation.value_or(qz::LatLon(99, 0)).lat(), c.latitude.value_or(99));
        EXPECT_EQ(options.locationReplayLog, c.log);
        EXPECT_EQ(LocationSetting::requested(*commandLine), c.requested);
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace quorza
