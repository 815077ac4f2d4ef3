/*
 * Paints a tool button as a round disc with an image or text on top. Each paint centres the disc,
 * sets opacity and clip on one painter, then passes it to the background step and the content
 * step, in that order. Both steps are virtual, so a subclass can replace one layer and keep the
 * geometry, fading and clipping. The setters store their value and ask for a repaint.
 */
#include "Controls/CircularButton.h"

#include "Controls/ButtonImage.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quorza {

namespace {
// How much of the disc's diameter the image covers.
constexpr double IMAGE_SHARE = 0.5;
constexpr double DISABLED_OPACITY = 0.25;
// Hovering lightens the disc a little, as a desktop user expects of something to click.
constexpr int HOVER_LIGHTNESS = 135;
} // namespace

CircularButton::CircularButton(QWidget *parent) : QToolButton(parent) {
    // Makes Qt repaint when the pointer enters or leaves; the lighter hover colour depends on it.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
}

void CircularButton::setUnselectedBackgroundColor(const QColor &color) {
    unselectedBackgroundColor_ = color;
    update();
}

void CircularButton::setSelectedBackgroundColor(std::optional<QColor> color) {
    selectedBackgroundColor_ = color;
    update();
}

void CircularButton::setImage(const QString &name, std::optional<QColor> tint) {
    // An unchanged image and tint cost no repaint, so callers may set them repeatedly.
    if (name == imageName_ && tint == imageTint_)
        return;
    imageName_ = name;
    imageTint_ = tint;
    update();
}

QSize CircularButton::imageSize() const {
    const int side = qRound(std::min(width(), height()) * IMAGE_SHARE);
    return {side, side};
}

void CircularButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The opacity stays on the painter, so it fades the disc and its content alike.
    if (!isEnabled())
        painter.setOpacity(DISABLED_OPACITY);
    // The corner radius is half the height, whatever the size after layout.
    const double side = std::min(width(), height());
    // Centres the largest square that fits: a 60 by 40 button gets a disc 40 wide starting at x =
    // 10.
    const QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath clip;
    clip.addEllipse(disc);
    // The clip rounds off whatever the two steps draw, which is why the background can fill a
    // plain square.
    painter.setClipPath(clip);
    paintBackground(painter, disc);
    paintContent(painter, disc);
}

void CircularButton::paintBackground(QPainter &painter, const QRectF &disc) {
    QColor color =
        isChecked() && selectedBackgroundColor_ ? *selectedBackgroundColor_ : unselectedBackgroundColor_;
    if (underMouse() && isEnabled())
        color = color.lighter(HOVER_LIGHTNESS);
    painter.fillRect(disc, color);
}

void CircularButton::paintContent(QPainter &painter, const QRectF &disc) {
    if (imageName_.isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(disc, Qt::AlignCenter, text());
        return;
    }
    const QSize size = imageSize();
    const QPixmap image = ButtonImage::render(imageName_, size, devicePixelRatioF(), imageTint_);
    // Centred by the size in points; the pixmap's own size is in device pixels and larger on dense
    // screens.
    const QPointF origin = disc.center() - QPointF(size.width() / 2.0, size.height() / 2.0);
    painter.drawPixmap(origin, image);
}

} // namespace quorza
