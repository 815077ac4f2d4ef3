#pragma once

#include "MapOptions.h"

#include <QMainWindow>

namespace quorza {

class MapWidget;

// The program's window: the globe fills it. Where no OpenGL context can be made at all, the
// window stays and says so instead.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(qz::MapOptions mapOptions, QWidget *parent = nullptr);

    // None when the globe cannot be shown.
    MapWidget *mapWidget() const { return mapWidget_; }

private:
    MapWidget *mapWidget_ = nullptr;
};

} // namespace quorza
