#pragma once

#include <memory>
#include <optional>

namespace qz {
class UserDefaults;
}

namespace quorza {

enum class SpeedUnit { knots = 0, mph = 1, kmh = 2 };
enum class AltitudeUnit { feet = 0, meters = 1 };

// The user's units for the detail panel, read once from the settings and then served from
// memory. Main thread.
class SettingsManager {
public:
    static constexpr const char *SPEED_UNIT_KEY = "speedUnit";
    static constexpr const char *ALTITUDE_UNIT_KEY = "altitudeUnit";
    static constexpr const char *HAS_SHOWN_USER_TUTORIAL_KEY = "kHasShownUserTutorial";

    explicit SettingsManager(std::shared_ptr<qz::UserDefaults> defaults);

    // The program's instance, over the settings file configureShared() was given; before that, over
    // nothing (the defaults: knots and feet).
    static SettingsManager &shared();
    static void configureShared(std::shared_ptr<qz::UserDefaults> defaults);

    // A stored value that is no whole number in range reads as knots (or feet).
    SpeedUnit speedUnit();
    AltitudeUnit altitudeUnit();
    void setSpeedUnit(SpeedUnit unit);
    void setAltitudeUnit(AltitudeUnit unit);
    // The settings file; none for the defaults alone.
    const std::shared_ptr<qz::UserDefaults> &defaults() const { return defaults_; }
    // Whether the first-run tutorial was shown, in this run or an earlier one.
    bool hasShownUserTutorial() const;
    void setHasShownUserTutorial();

private:
    std::shared_ptr<qz::UserDefaults> defaults_;
    std::optional<SpeedUnit> speedUnit_;
    std::optional<AltitudeUnit> altitudeUnit_;
};

} // namespace quorza
