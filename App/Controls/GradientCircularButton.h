#pragma once

#include "Controls/CircularButton.h"

#include <QList>

namespace quorza {

// A round button whose disc is a gradient from top to bottom through `colorGradient` (the first
// colour at the top, the last at the bottom). While checked it shows its selected colour instead,
// when it has one.
class GradientCircularButton : public CircularButton {
    Q_OBJECT
public:
    using CircularButton::CircularButton;

    const QList<QColor> &colorGradient() const { return colorGradient_; }
    void setColorGradient(QList<QColor> colors) { colorGradient_ = std::move(colors); }
    // Puts `colorGradient` on the disc.
    void applyGradient();

protected:
    void paintBackground(QPainter &painter, const QRectF &disc) override;

private:
    QList<QColor> colorGradient_;
    QList<QColor> appliedGradient_;
};

} // namespace quorza
