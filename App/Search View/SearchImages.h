#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace quorza {

// The search screens' images, drawn from vector shapes at the size asked for: "menu",
// "prev-chevron", "aircraft-result", "airport-result" and "location-result". Template images are
// drawn in the tint colour. An unknown name gives an empty (transparent) pixmap.
class SearchImages {
public:
    static QPixmap image(const QString &name, QSize size, const QColor &tint, qreal devicePixelRatio = 1);
};

} // namespace quorza
