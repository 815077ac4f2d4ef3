/*
 * Builds a top-level window around either the map screen or a plain text label. The constructor
 * makes that choice once, from a trial OpenGL context, and viewController_ stays null when the
 * label is used. mapWidget() passes that null on, and changeEvent() tests for it before it pauses
 * or resumes drawing.
 */
#include "Platform/MainWindow.h"

#include "Platform/MapWidget.h"
#include "Platform/QZMapView.h"
#include "ViewController.h"

#include <QEvent>
#include <QLabel>
#include <QOpenGLContext>
#include <iostream>

namespace quorza {

namespace {
// Qt's window composition itself fails on a platform without any OpenGL, so the GL widget is
// only made where a context of the default format can be created.
bool canCreateContext() {
    // A throwaway probe, destroyed on return. It does not check the version: MapWidget asks for
    // OpenGL ES 3.1 later, in initializeGL().
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    return context.create();
}
} // namespace

MainWindow::MainWindow(qz::MapOptions mapOptions, std::string feedURL, std::string logoEndpoint,
                       QWidget *parent)
    : QMainWindow(parent) {
    setWindowTitle(tr("Quorza 3D"));
    if (canCreateContext()) {
        viewController_ =
            new ViewController(std::move(mapOptions), std::move(feedURL), std::move(logoEndpoint), this);
        setCentralWidget(viewController_);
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

MapWidget *MainWindow::mapWidget() const {
    return viewController_ ? viewController_->mapWidget() : nullptr;
}

void MainWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // mapView() is also null until the widget has first been shown with a working context, so an
    // earlier state change is passed over.
    if (event->type() != QEvent::WindowStateChange || !mapWidget() || !mapWidget()->mapView())
        return;
    // Going from normal to maximised also takes the else branch, so resumeRendering() can come
    // without a pause before it.
    if (isMinimized())
        mapWidget()->mapView()->pauseRendering();
    else
        mapWidget()->mapView()->resumeRendering();
}

} // namespace quorza
