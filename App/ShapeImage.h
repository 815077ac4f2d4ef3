#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>
#include <map>

class QPainter;

namespace quorza {

// Draws one of the program's small images from vector shapes: `shape` paints in a 24 × 24 box with
// the painter's brush, which is the tint; the box is scaled to fit `size` and centred.
using Shape = std::function<void(QPainter &painter)>;
QPixmap shapeImage(const Shape &shape, QSize size, const QColor &tint, qreal devicePixelRatio = 1);
// The shape of that name; an unknown name gives an empty (transparent) pixmap.
QPixmap shapeImage(const std::map<QString, Shape> &shapes, const QString &name, QSize size,
                   const QColor &tint, qreal devicePixelRatio = 1);

} // namespace quorza
