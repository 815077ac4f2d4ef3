#pragma once

#include "Controls/CircularButton.h"

namespace quorza {

// The round compass: its needle ("compass-needle", pointing east unturned) is turned by `angle`,
// the heading of north on the screen in radians (clockwise, 0 = north to the right), so that it
// points north.
class CompassButton : public CircularButton {
    Q_OBJECT
public:
    explicit CompassButton(QWidget *parent = nullptr);

    double angle() const { return angle_; }
    // Repaints only when the needle would move visibly; the tooltip names the heading.
    void setAngle(double angle);
    // The compass heading at the top of the screen, in whole degrees from 0 to 359, for `angle`.
    static int headingDegrees(double angle);

protected:
    void paintContent(QPainter &painter, const QRectF &disc) override;

private:
    // North up the screen.
    double angle_ = -0.5 * 3.14159265358979323846;
};

} // namespace quorza
