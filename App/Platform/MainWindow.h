#pragma once

#include "MapOptions.h"

#include <QMainWindow>
#include <string>

namespace quorza {

class MapWidget;
class ViewController;

// The program's window: the main screen fills it. Where no OpenGL context can be made at all, the
// window stays and says so instead. Minimised, it stops drawing.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `feedURL` is the flight-data service's script; empty for a globe without traffic. The airline
    // logos come from `logoEndpoint` (a base URL; empty for none).
    explicit MainWindow(qz::MapOptions mapOptions, std::string feedURL = {}, std::string logoEndpoint = {},
                        QWidget *parent = nullptr);

    // None when the globe cannot be shown.
    ViewController *viewController() const { return viewController_; }
    MapWidget *mapWidget() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    ViewController *viewController_ = nullptr;
};

} // namespace quorza
