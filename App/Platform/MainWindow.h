#pragma once

#include "MapOptions.h"

#include <QMainWindow>
#include <string>

namespace quorza {

class MapWidget;

// The program's window: the globe fills it. Where no OpenGL context can be made at all, the
// window stays and says so instead.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `feedURL` is the flight-data service's script; empty for a globe without traffic.
    explicit MainWindow(qz::MapOptions mapOptions, std::string feedURL = {}, QWidget *parent = nullptr);

    // None when the globe cannot be shown.
    MapWidget *mapWidget() const { return mapWidget_; }

private:
    MapWidget *mapWidget_ = nullptr;
};

} // namespace quorza
