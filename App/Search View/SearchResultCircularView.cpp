/*
 * Shows a named image centred on a black disc. The pixmap depends on both the name and the label's
 * size, so setImageName and resizeEvent each lead to updateImage, which asks for it anew.
 */
#include "Search View/SearchResultCircularView.h"

#include "Search View/SearchImages.h"

#include <QPainter>

namespace quorza {

const QColor SearchResultCircularView::TINT(199, 199, 204);

SearchResultCircularView::SearchResultCircularView(QWidget *parent)
    : QWidget(parent), imageView_(new QLabel(this)) {
    imageView_->setAlignment(Qt::AlignCenter);
    imageView_->setAttribute(Qt::WA_TranslucentBackground);
}

void SearchResultCircularView::setImageName(const QString &name) {
    imageName_ = name;
    updateImage();
}

void SearchResultCircularView::updateImage() {
    imageView_->setPixmap(SearchImages::image(imageName_, imageView_->size(), TINT, devicePixelRatioF()));
}

void SearchResultCircularView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The shorter side sets the circle: a widget of 60 by 40 gets one 40 wide, with 10 free on the
    // left and right.
    const double side = std::min(width(), height());
    painter.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

void SearchResultCircularView::resizeEvent(QResizeEvent *) {
    // Must come before updateImage, which reads the label's new size. A side of 40 leaves 40 - 2 *
    // 8 = 24 for the image.
    imageView_->setGeometry(rect().adjusted(IMAGE_INSET, IMAGE_INSET, -IMAGE_INSET, -IMAGE_INSET));
    updateImage();
}

} // namespace quorza
