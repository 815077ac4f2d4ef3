/*
 * Turns the wheel with a timer: each tick moves step_ on by one spoke and asks for a repaint,
 * which derives every spoke's brightness from step_. Stopping keeps step_, so the wheel later
 * resumes where it stood.
 */
#include "Search View/ActivityIndicatorView.h"

#include <QPainter>

namespace quorza {

ActivityIndicatorView::ActivityIndicatorView(QWidget *parent) : QWidget(parent) {
    // Integer division gives 83 ms, about one turn a second.
    timer_.setInterval(1000 / SPOKES);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % SPOKES;
        update();
    });
    hide();
}

void ActivityIndicatorView::startAnimating() {
    timer_.start();
    show();
}

void ActivityIndicatorView::stopAnimating() {
    timer_.stop();
    hide();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(width(), height()) / 2.0;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < SPOKES; ++i) {
        // The leading spoke is brightest; the ones behind it fade.
        const int age = (step_ - i + SPOKES) % SPOKES;
        // With step_ 0, spoke 0 has age 0 and alpha 1, spoke 11 has age 1 and alpha 0.94, and
        // spoke 1 has age 11 and alpha 0.31.
        QColor color(Qt::white);
        color.setAlphaF(1.0 - 0.75 * age / SPOKES);
        painter.setPen(QPen(color, radius * 0.18, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * i / SPOKES);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

} // namespace quorza
