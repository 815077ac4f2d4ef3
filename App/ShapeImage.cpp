/*
 * Renders a vector shape into a transparent pixmap, with the lookup by name passing an empty shape
 * for unknown names so that both functions share one path.
 */
#include "ShapeImage.h"

#include <QPainter>
#include <algorithm>

namespace quorza {

QPixmap shapeImage(const Shape &shape, QSize size, const QColor &tint, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (!shape || size.isEmpty())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(size.width(), size.height());
    painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
    // For a size of 48 × 32 the side is 32, so the box moves 8 to the right and each of its 24
    // units becomes 4/3 of a point.
    painter.scale(side / 24, side / 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    shape(painter);
    return pixmap;
}

QPixmap shapeImage(const std::map<QString, Shape> &shapes, const QString &name, QSize size,
                   const QColor &tint, qreal devicePixelRatio) {
    const auto shape = shapes.find(name);
    return shapeImage(shape == shapes.end() ? Shape() : shape->second, size, tint, devicePixelRatio);
}

} // namespace quorza
