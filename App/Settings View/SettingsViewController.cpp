/*
 * Fills two segmented controls from the stored units and writes the user's picks back. A segment's
 * index is cast straight to the enum value and back, so the order of the titles must stay that of
 * the enumerators. A pick goes from the control to its handler, then to the settings manager, and
 * last to unitsChanged.
 */
#include "Settings View/SettingsViewController.h"

#include "SettingsManager.h"
#include "ui_SettingsView.h"

namespace quorza {

SettingsViewController::SettingsViewController(SettingsManager &settings, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SettingsView>()), settings_(settings) {
    ui_->setupUi(this);
    ui_->speedUnitLabel->setText(tr("Speed unit"));
    // The segments must exist before one can be selected: a stored value of 2 selects the third,
    // KM/H.
    ui_->speedUnitControl->setSegments({tr("Kts"), tr("MPH"), tr("KM/H")});
    ui_->speedUnitControl->setSelectedSegmentIndex(static_cast<int>(settings_.speedUnit()));
    ui_->altitudeUnitLabel->setText(tr("Altitude unit"));
    ui_->altitudeUnitControl->setSegments({tr("Feet"), tr("Meters")});
    ui_->altitudeUnitControl->setSelectedSegmentIndex(static_cast<int>(settings_.altitudeUnit()));
    connect(ui_->speedUnitControl, &SegmentedControl::valueChanged, this,
            &SettingsViewController::didChangeSpeedUnit);
    connect(ui_->altitudeUnitControl, &SegmentedControl::valueChanged, this,
            &SettingsViewController::didChangeAltitudeUnit);
}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::didChangeSpeedUnit(int index) {
    if (index < 0 || index > static_cast<int>(SpeedUnit::kmh))
        return;
    settings_.setSpeedUnit(static_cast<SpeedUnit>(index));
    // Emitted after the store, so a listener that reads the manager gets the new unit.
    emit unitsChanged();
}

void SettingsViewController::didChangeAltitudeUnit(int index) {
    if (index < 0 || index > static_cast<int>(AltitudeUnit::meters))
        return;
    settings_.setAltitudeUnit(static_cast<AltitudeUnit>(index));
    emit unitsChanged();
}

} // namespace quorza
