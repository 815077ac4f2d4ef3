/*
 * Fills the unchecked disc with a vertical gradient, taken from a copy of the colour list made
 * when the gradient is applied, so editing the list alone changes nothing on screen.
 */
#include "Controls/GradientCircularButton.h"

#include <QLinearGradient>
#include <QPainter>

namespace quorza {

void GradientCircularButton::applyGradient() {
    appliedGradient_ = colorGradient_;
    update();
}

void GradientCircularButton::paintBackground(QPainter &painter, const QRectF &disc) {
    if (appliedGradient_.isEmpty() || isChecked()) {
        CircularButton::paintBackground(painter, disc);
        return;
    }
    QLinearGradient gradient(disc.topLeft(), disc.bottomLeft());
    const qsizetype last = appliedGradient_.size() - 1;
    // Spaces the colours evenly: three land at 0, 0.5 and 1. A single colour goes to 0, avoiding a
    // division by zero.
    for (qsizetype i = 0; i <= last; ++i)
        gradient.setColorAt(last == 0 ? 0 : double(i) / double(last), appliedGradient_[i]);
    painter.fillRect(disc, gradient);
}

} // namespace quorza
