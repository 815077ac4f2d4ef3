/*
 * Draws an image at the largest undistorted size that fits the widget. The rectangle is worked out
 * afresh for each paint, so a resize needs no bookkeeping.
 */
#include "Controls/UIImageViewAligned.h"

#include <QPainter>
#include <algorithm>

namespace quorza {

UIImageViewAligned::UIImageViewAligned(QWidget *parent) : QWidget(parent) {}

void UIImageViewAligned::setImage(const QImage &image) {
    image_ = image;
    update();
}

void UIImageViewAligned::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QRectF UIImageViewAligned::imageRect() const {
    // An empty image would otherwise divide by zero below.
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return {};
    // In points: 200 by 100 pixels at a ratio of 2 count as 100 by 50.
    const QSizeF size = image_.size().toSizeF() / image_.devicePixelRatio();
    // The tighter axis decides: that image in a 300 by 100 widget is scaled by 2, not 3, and
    // centring leaves 50 on each side.
    const double scale = std::min(width() / size.width(), height() / size.height());
    const QSizeF fitted = size * scale;
    // Left wins when both sides are named, as does top below.
    const double x = alignment_ & Qt::AlignLeft    ? 0
                     : alignment_ & Qt::AlignRight ? width() - fitted.width()
                                                   : (width() - fitted.width()) / 2;
    const double y = alignment_ & Qt::AlignTop      ? 0
                     : alignment_ & Qt::AlignBottom ? height() - fitted.height()
                                                    : (height() - fitted.height()) / 2;
    return {QPointF(x, y), fitted};
}

void UIImageViewAligned::paintEvent(QPaintEvent *) {
    const QRectF rect = imageRect();
    if (rect.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, image_);
}

} // namespace quorza
