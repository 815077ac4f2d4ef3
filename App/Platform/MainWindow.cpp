#include "Platform/MainWindow.h"

#include "Platform/MapWidget.h"

#include <QLabel>
#include <QOpenGLContext>
#include <iostream>

namespace quorza {

namespace {
// Qt's window composition itself fails on a platform without any OpenGL, so the GL widget is
// only made where a context of the default format can be created.
bool canCreateContext() {
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    return context.create();
}
} // namespace

MainWindow::MainWindow(qz::MapOptions mapOptions, std::string feedURL, QWidget *parent)
    : QMainWindow(parent) {
    setWindowTitle(tr("Quorza 3D"));
    if (canCreateContext()) {
        mapWidget_ = new MapWidget(std::move(mapOptions), std::move(feedURL), this);
        setCentralWidget(mapWidget_);
    } else {
        std::cerr << "quorza3d: no OpenGL context can be made on this display: the globe cannot be drawn\n";
        auto *label =
            new QLabel(tr("The globe cannot be drawn: no OpenGL context can be made on this display."), this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(
            QStringLiteral("QLabel { background: #0b1526; color: white; font-size: 16px; }"));
        setCentralWidget(label);
    }
    resize(1024, 768);
}

} // namespace quorza
