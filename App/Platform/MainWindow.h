#pragma once

#include <QMainWindow>

namespace quorza {

// The program's window. For now it shows the version until the globe view lands.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace quorza
