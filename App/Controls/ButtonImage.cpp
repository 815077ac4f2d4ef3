#include "Controls/ButtonImage.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>

// Outside any namespace, as Qt's resource macro needs.
static void initButtonImages() {
    // The images live in a static library: nothing would pull them into the program otherwise.
    static const bool initialised = [] {
        Q_INIT_RESOURCE(button_images);
        return true;
    }();
    (void)initialised;
}

namespace quorza {

namespace {
QString resourcePath(const QString &name) {
    initButtonImages();
    return QStringLiteral(":/images/%1.svg").arg(name);
}
} // namespace

bool ButtonImage::exists(const QString &name) {
    return QFile::exists(resourcePath(name));
}

QPixmap ButtonImage::render(const QString &name, const QSize &size, qreal pixelRatio,
                            std::optional<QColor> tint) {
    // Buttons repaint on every hover and the compass every frame: each drawing is made once.
    const QString key = QStringLiteral("button-image:%1:%2x%3@%4:%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(pixelRatio)
                            .arg(tint ? tint->name(QColor::HexArgb) : QStringLiteral("own"));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    const QSize pixels(std::lround(size.width() * pixelRatio), std::lround(size.height() * pixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    if (tint) {
        // Keeps the drawing's coverage and replaces its colours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    painter.end();
    pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(pixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace quorza
