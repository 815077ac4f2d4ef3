#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class SettingsView;
}

namespace quorza {

class SettingsManager;

// The settings page of the menu, laid out by SettingsView.ui: the speed unit (knots, miles or
// kilometres per hour) and the altitude unit (feet or metres), stored through the settings manager.
class SettingsViewController : public QWidget {
    Q_OBJECT

public:
    // `settings` must outlive the page.
    explicit SettingsViewController(SettingsManager &settings, QWidget *parent = nullptr);
    ~SettingsViewController() override;

    const Ui::SettingsView &ui() const { return *ui_; }

    // Segment indices outside the units are ignored.
    void didChangeSpeedUnit(int index);
    void didChangeAltitudeUnit(int index);

signals:
    void unitsChanged();

private:
    std::unique_ptr<Ui::SettingsView> ui_;
    SettingsManager &settings_;
};

} // namespace quorza
