#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace quorza {

// The menu's images, drawn from vector shapes: "close", "menu-settings", "menu-tutorial",
// "menu-other-apps" and "menu-review", in the tint colour. An unknown name gives an empty pixmap.
class MenuImages {
public:
    static QPixmap image(const QString &name, QSize size, const QColor &tint, qreal devicePixelRatio = 1);
};

} // namespace quorza
