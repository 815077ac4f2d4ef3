/*
 * Keeps the two units in memory over an optional settings store. Each unit is read from the store
 * at its first request and served from the cache from then on, while a setter updates the cache
 * and writes through. The tutorial mark is not cached and goes to the store each time. Without a
 * store the units can still be changed, but only for the life of the instance.
 */
#include "SettingsManager.h"

#include "Platform/UserDefaults.h"

namespace quorza {

namespace {
std::unique_ptr<SettingsManager> &sharedInstance() {
    static auto instance = std::make_unique<SettingsManager>(nullptr);
    return instance;
}

// Only a stored whole number counts; text or a fraction reads as the first unit.
std::int64_t storedInteger(const qz::UserDefaults *defaults, const char *key) {
    if (!defaults)
        return 0;
    const auto value = defaults->objectForKey(key);
    const auto *integer = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return integer ? *integer : 0;
}
} // namespace

SettingsManager::SettingsManager(std::shared_ptr<qz::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

SettingsManager &SettingsManager::shared() {
    return *sharedInstance();
}

void SettingsManager::configureShared(std::shared_ptr<qz::UserDefaults> defaults) {
    // The old instance is destroyed here together with its cached units, so references obtained
    // earlier from shared() must not be used after this call.
    sharedInstance() = std::make_unique<SettingsManager>(std::move(defaults));
}

SpeedUnit SettingsManager::speedUnit() {
    if (!speedUnit_) {
        const auto raw = storedInteger(defaults_.get(), SPEED_UNIT_KEY);
        // A stored 2 gives kmh, while 3 or -1 gives knots. The fallback is cached but not written
        // back.
        speedUnit_ = raw >= 0 && raw <= 2 ? static_cast<SpeedUnit>(raw) : SpeedUnit::knots;
    }
    return *speedUnit_;
}

AltitudeUnit SettingsManager::altitudeUnit() {
    if (!altitudeUnit_)
        altitudeUnit_ = storedInteger(defaults_.get(), ALTITUDE_UNIT_KEY) == 1 ? AltitudeUnit::meters
                                                                               : AltitudeUnit::feet;
    return *altitudeUnit_;
}

void SettingsManager::setSpeedUnit(SpeedUnit unit) {
    speedUnit_ = unit;
    if (defaults_)
        defaults_->setInteger(static_cast<std::int64_t>(unit), SPEED_UNIT_KEY);
}

void SettingsManager::setAltitudeUnit(AltitudeUnit unit) {
    altitudeUnit_ = unit;
    if (defaults_)
        defaults_->setInteger(static_cast<std::int64_t>(unit), ALTITUDE_UNIT_KEY);
}

bool SettingsManager::hasShownUserTutorial() const {
    // Without a store this is false, even after setHasShownUserTutorial().
    return defaults_ && defaults_->boolForKey(HAS_SHOWN_USER_TUTORIAL_KEY);
}

void SettingsManager::setHasShownUserTutorial() {
    if (defaults_)
        defaults_->setBool(true, HAS_SHOWN_USER_TUTORIAL_KEY);
}

} // namespace quorza
