/*
 * Draws two small icons with QPainter, both from the same aircraft outline. canvas() supplies a
 * transparent image with three pixels per point, and because its device pixel ratio is set, the
 * drawing code can work in points throughout.
 */
#include "Detail Views/DetailViewImages.h"

#include <QPainter>
#include <QPainterPath>
#include <iterator>

namespace quorza {

namespace {
constexpr qreal SCALE = 3;

QImage canvas(int width, int height) {
    QImage image(QSize(width, height) * SCALE, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(SCALE);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted over
    // it.
    image.fill(Qt::transparent);
    return image;
}

// An aircraft seen from above, nose up, in a box of `size` points centred on `centre`.
QPainterPath aircraft(QPointF centre, qreal size) {
    QPainterPath path;
    const qreal s = size / 20;
    // The outline lies in a 20-unit box with y pointing down, running down the right side from the
    // nose and back up the mirrored left. For size 15, s is 0.75, so the nose sits 7.5 points
    // above the centre.
    const QPointF points[] = {{0, -10},    {1.4, -8},   {1.4, -2.5}, {9, 2},   {9, 3.6},     {1.4, 1.6},
                              {1.2, 6.6},  {3.6, 8.6},  {3.6, 9.8},  {0, 8.8}, {-3.6, 9.8},  {-3.6, 8.6},
                              {-1.2, 6.6}, {-1.4, 1.6}, {-9, 3.6},   {-9, 2},  {-1.4, -2.5}, {-1.4, -8}};
    path.moveTo(centre + points[0] * s);
    for (std::size_t i = 1; i < std::size(points); ++i)
        path.lineTo(centre + points[i] * s);
    path.closeSubpath();
    return path;
}
} // namespace

QImage DetailViewImages::trackingLogo() {
    QImage image = canvas(25, 25);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.6));
    // The 1.6-point pen straddles the ellipse, reaching from 0.2 to 24.8, so the ring is not cut
    // off by the 25-point image.
    painter.drawEllipse(QRectF(1, 1, 23, 23));
    painter.fillPath(aircraft({12.5, 12.5}, 15), Qt::white);
    return image;
}

QImage DetailViewImages::logoPlaceholder() {
    QImage image = canvas(140, 70);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(aircraft({70, 35}, 44), QColor(255, 255, 255, 90));
    return image;
}

} // namespace quorza
