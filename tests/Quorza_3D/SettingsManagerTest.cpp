/*
 * Checks how SettingsManager turns stored values into units: an integer in range picks its unit,
 * and other values read as the first unit. It then checks that units set through one manager are
 * read by a later one from the same file.
 */
#include "SettingsManager.h"

#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quorza {
namespace {

TEST(SettingsManagerTest, StoredUnitsOutOfRangeReadAsTheFirstUnit) {
    // A folder of its own for this process, so that remove_all at the end takes nothing else with
    // it.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorza-settings-" + std::to_string(::getpid())) / "settings.json";
    struct Case {
        qz::UserDefaults::Value speed, altitude;
        SpeedUnit expectedSpeed;
        AltitudeUnit expectedAltitude;
    };
    // The text "1", the double 1.0 and the bool true would name a unit by value, but have the
    // wrong type and fall back too.
    const Case cases[] = {
        {std::int64_t{2}, std::int64_t{1}, SpeedUnit::kmh, AltitudeUnit::meters},
        {std::int64_t{1}, std::int64_t{0}, SpeedUnit::mph, AltitudeUnit::feet},
        {std::int64_t{7}, std::int64_t{2}, SpeedUnit::knots, AltitudeUnit::feet},
        {std::int64_t{-1}, std::string("1"), SpeedUnit::knots, AltitudeUnit::feet},
        {1.0, true, SpeedUnit::knots, AltitudeUnit::feet},
    };
    for (const Case &c : cases) {
        auto defaults = std::make_shared<qz::UserDefaults>(path);
        defaults->setVolatileValue(c.speed, SettingsManager::SPEED_UNIT_KEY);
        defaults->setVolatileValue(c.altitude, SettingsManager::ALTITUDE_UNIT_KEY);
        SettingsManager settings(defaults);
        EXPECT_EQ(settings.speedUnit(), c.expectedSpeed);
        EXPECT_EQ(settings.altitudeUnit(), c.expectedAltitude);
    }

    // A choice is kept across runs.
    {
        // The scope ends this manager before the next one opens the file, so the later values must
        // come from disk.
        SettingsManager settings(std::make_shared<qz::UserDefaults>(path));
        settings.setSpeedUnit(SpeedUnit::mph);
        settings.setAltitudeUnit(AltitudeUnit::meters);
    }
    SettingsManager later(std::make_shared<qz::UserDefaults>(path));
    EXPECT_EQ(later.speedUnit(), SpeedUnit::mph);
    EXPECT_EQ(later.altitudeUnit(), AltitudeUnit::meters);
    std::filesystem::remove_all(path.parent_path());
}

} // namespace
} // namespace quorza
