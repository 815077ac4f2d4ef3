/*
 * Draws a row of page dots in a fixed-size widget, keeping the current page within the page count
 * whenever either changes.
 */
#include "Controls/PageControl.h"

#include <QPainter>
#include <algorithm>

namespace quorza {

namespace {
constexpr int DOT_SIZE = 7;
constexpr int DOT_SPACING = 9;
constexpr QColor OTHER_PAGE_COLOR(255, 255, 255, 80);
} // namespace

PageControl::PageControl(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PageControl::setNumberOfPages(int pages) {
    numberOfPages_ = std::max(pages, 0);
    // Clamps the current page again: with page 4 of 5 showing, a drop to 3 pages moves it to 2.
    setCurrentPage(currentPage_);
    updateGeometry();
}

void PageControl::setCurrentPage(int page) {
    // Without pages the upper bound is held at 0, as std::clamp needs a bound no lower than the
    // first.
    currentPage_ = std::clamp(page, 0, std::max(numberOfPages_ - 1, 0));
    update();
}

QSize PageControl::sizeHint() const {
    // No gap follows the last dot: 3 pages take 3 * 16 - 9 = 39 pixels. No pages would give -9,
    // hence the floor at 0.
    return {std::max(numberOfPages_ * (DOT_SIZE + DOT_SPACING) - DOT_SPACING, 0), DOT_SIZE + 2};
}

void PageControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double y = (height() - DOT_SIZE) / 2.0;
    for (int page = 0; page < numberOfPages_; ++page) {
        painter.setBrush(page == currentPage_ ? QColor(Qt::white) : OTHER_PAGE_COLOR);
        painter.drawEllipse(QRectF(page * (DOT_SIZE + DOT_SPACING), y, DOT_SIZE, DOT_SIZE));
    }
}

} // namespace quorza
