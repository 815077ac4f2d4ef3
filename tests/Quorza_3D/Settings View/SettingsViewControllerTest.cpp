/*
 * Checks that the settings page shows the stored units and writes changes back through
 * SettingsManager to UserDefaults. Values are stored before the page is built, then changed
 * through its slots and finally by a click, while a counter follows the unitsChanged signal.
 */
#include "Settings View/SettingsViewController.h"

#include "Platform/UserDefaults.h"
#include "QtTestApplication.h"
#include "SettingsManager.h"
#include "ui_SettingsView.h"

#include <QAbstractButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorza {
namespace {

class SettingsViewControllerTest : public ::testing::Test {
protected:
    SettingsViewControllerTest() { ensureQtApplication(); }
    // Removing a file that was not written is no error.
    ~SettingsViewControllerTest() override { std::filesystem::remove(file); }

    // The process id keeps test processes that run side by side off each other's file. It is
    // declared before the defaults, which are built from it.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qz-settings-view-" + std::to_string(getpid()) + ".json");
    std::shared_ptr<qz::UserDefaults> defaults = std::make_shared<qz::UserDefaults>(file);
};

TEST_F(SettingsViewControllerTest, TheSegmentsStoreTheUnitsUnderTheirKeys) {
    // Stored before the manager and the page exist, so the control must open on segment 1; the
    // altitude is left unset and opens on 0.
    defaults->setInteger(1, SettingsManager::SPEED_UNIT_KEY);
    SettingsManager settings(defaults);
    SettingsViewController page(settings);
    const auto &ui = page.ui();
    int changes = 0;
    QObject::connect(&page, &SettingsViewController::unitsChanged, [&] { ++changes; });

    EXPECT_EQ(ui.speedUnitLabel->text(), "Speed unit");
    EXPECT_EQ(ui.altitudeUnitLabel->text(), "Altitude unit");
    ASSERT_EQ(ui.speedUnitControl->numberOfSegments(), 3);
    EXPECT_EQ(ui.speedUnitControl->titleForSegment(2), "KM/H");
    EXPECT_EQ(ui.altitudeUnitControl->titleForSegment(1), "Meters");
    EXPECT_EQ(ui.speedUnitControl->selectedSegmentIndex(), 1);
    EXPECT_EQ(ui.altitudeUnitControl->selectedSegmentIndex(), 0);

    // The stored value is what the key holds after the call; the cases share one page, so they
    // build on each other.
    struct Case {
        void (SettingsViewController::*change)(int);
        int index;
        const char *key;
        std::int64_t stored;
    };
    const Case cases[] = {
        {&SettingsViewController::didChangeSpeedUnit, 2, SettingsManager::SPEED_UNIT_KEY, 2},
        {&SettingsViewController::didChangeSpeedUnit, 3, SettingsManager::SPEED_UNIT_KEY, 2}, // ignored
        {&SettingsViewController::didChangeSpeedUnit, -1, SettingsManager::SPEED_UNIT_KEY, 2},
        {&SettingsViewController::didChangeAltitudeUnit, 1, SettingsManager::ALTITUDE_UNIT_KEY, 1},
        {&SettingsViewController::didChangeAltitudeUnit, 2, SettingsManager::ALTITUDE_UNIT_KEY, 1},
        {&SettingsViewController::didChangeAltitudeUnit, 0, SettingsManager::ALTITUDE_UNIT_KEY, 0},
    };
    for (const Case &c : cases) {
        (page.*c.change)(c.index);
        EXPECT_EQ(defaults->integerForKey(c.key), c.stored) << c.key << " " << c.index;
    }
    // Speed 2, altitude 1 and altitude 0 count; the indexes 3, -1 and 2 are out of range and send
    // no signal.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(settings.speedUnit(), SpeedUnit::kmh);
    EXPECT_EQ(settings.altitudeUnit(), AltitudeUnit::feet);

    // A click on a segment is the user's choice.
    ui.speedUnitControl->findChildren<QAbstractButton *>().at(0)->click();
    // The click enters through the control instead of the slot, so it also proves that the two are
    // connected.
    EXPECT_EQ(settings.speedUnit(), SpeedUnit::knots);
    EXPECT_EQ(changes, 4);
}

} // namespace
} // namespace quorza
