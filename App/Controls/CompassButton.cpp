#include "Controls/CompassButton.h"

#include "Controls/ButtonImage.h"
#include "Math/Constants.h"

#include <QPainter>
#include <cmath>

namespace quorza {

namespace {
// The needle's size in points.
constexpr int NEEDLE_SIZE = 22;
// A quarter of a degree: less does not move a pixel of the needle.
constexpr double VISIBLE_TURN = 0.25 * qz::DEG2RAD;
} // namespace

CompassButton::CompassButton(QWidget *parent) : CircularButton(parent) {
    setImage(QStringLiteral("compass-needle"), std::nullopt);
}

void CompassButton::setAngle(double angle) {
    if (!std::isfinite(angle) || std::abs(angle - angle_) < VISIBLE_TURN)
        return;
    angle_ = angle;
    setToolTip(tr("Turn north up (heading %1°)").arg(headingDegrees(angle)));
    update();
}

int CompassButton::headingDegrees(double angle) {
    // North straight up the screen is -90°, and the needle turns clockwise as the view turns
    // anticlockwise.
    const int degrees = static_cast<int>(std::lround(-angle * qz::RAD2DEG - 90)) % 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

void CompassButton::paintContent(QPainter &painter, const QRectF &disc) {
    const QSize size(NEEDLE_SIZE, NEEDLE_SIZE);
    const QPixmap needle = ButtonImage::render(imageName(), size, devicePixelRatioF());
    painter.translate(disc.center());
    painter.rotate(angle_ * qz::RAD2DEG);
    painter.drawPixmap(QPointF(-NEEDLE_SIZE / 2.0, -NEEDLE_SIZE / 2.0), needle);
}

} // namespace quorza
