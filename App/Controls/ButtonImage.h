#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <optional>

namespace quorza {

// The buttons' images: small SVG drawings of ours in the program's resources, drawn at the
// screen's pixel density. A template image takes one colour (its tint) wherever it is drawn;
// without a tint the drawing keeps its own colours.
class ButtonImage {
public:
    // The image `name` (e.g. "focus-mode") of `size` points at `pixelRatio` pixels per point; a
    // null pixmap when no such image exists.
    static QPixmap render(const QString &name, const QSize &size, qreal pixelRatio,
                          std::optional<QColor> tint = std::nullopt);
    static bool exists(const QString &name);
};

} // namespace quorza
