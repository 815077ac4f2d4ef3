#include "Platform/MainWindow.h"

#include <QLabel>

namespace quorza {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(tr("Quorza 3D"));
    auto *label = new QLabel(tr("Quorza 3D %1").arg(QStringLiteral(QZ_VERSION)), this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background: #0b1526; color: white; font-size: 20px; }"));
    setCentralWidget(label);
    resize(1024, 768);
}

} // namespace quorza
