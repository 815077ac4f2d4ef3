/*
 * Slides a panel in and out at the bottom of its parent by animating its own geometry. shown_
 * holds the target state and changes before the slide begins, while both resting places are worked
 * out afresh from the parent's size and the layout's size hint. setShown() starts a slide, its end
 * hides a closed panel and emits shownChanged, and place() snaps the panel to rest when no slide
 * is running.
 */
#include "Detail Views/DetailContainerView.h"

#include "Detail Views/DetailViewController.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <algorithm>

namespace quorza {

DetailContainerView::DetailContainerView(QWidget *parent)
    : QWidget(parent), animation_(new QPropertyAnimation(this, "geometry", this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    animation_->setDuration(ANIMATION_MS);
    // A spring damped almost to rest: quick out, settling softly.
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // Stopping an animation early does not emit finished, so a slide reversed halfway reports just
    // its final state.
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        if (!shown_)
            hide();
        emit shownChanged(shown_);
    });
    // The parent must not be null: it is used here and in every geometry calculation.
    parent->installEventFilter(this);
    hide();
    setGeometry(hiddenGeometry());
}

QRect DetailContainerView::shownGeometry() const {
    const QWidget *host = parentWidget();
    // A host 1000 wide gives a width of 440 at x = 280; one 400 wide gives 360 at x = 20. A host
    // smaller than both margins gives 0, never a negative size.
    const int width = std::min(PANEL_WIDTH, std::max(0, host->width() - 2 * MARGIN));
    const int height = std::min(sizeHint().height(), std::max(0, host->height() - 2 * MARGIN));
    return {(host->width() - width) / 2, host->height() - MARGIN - height, width, height};
}

QRect DetailContainerView::hiddenGeometry() const {
    // Moves the resting place down until its top meets the parent's bottom edge: in a host 800
    // high, a panel 300 high rests at 480 and moves by 320 to 800.
    return shownGeometry().translated(0, parentWidget()->height() - shownGeometry().top());
}

void DetailContainerView::setShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    show();
    raise();
    animation_->stop();
    // Starting from the current geometry lets a reversed slide continue from where it is instead
    // of jumping.
    animation_->setStartValue(geometry());
    animation_->setEndValue(shown ? shownGeometry() : hiddenGeometry());
    animation_->start();
}

void DetailContainerView::setContent(DetailViewController *content) {
    if (containingVC_) {
        layout()->removeWidget(containingVC_);
        containingVC_->hide();
        // Deletion waits for the event loop, so content whose own signal led here is not destroyed
        // while still running. Clearing the pointer keeps containingVC() from returning it
        // meanwhile.
        containingVC_->deleteLater();
        containingVC_ = nullptr;
    }
    if (!content)
        return;
    content->setParent(this);
    layout()->addWidget(content);
    content->show();
    containingVC_ = content;
    place();
}

void DetailContainerView::place() {
    // A running slide sets the geometry itself, so it is left alone here.
    if (animation_->state() != QAbstractAnimation::Running)
        setGeometry(shown_ ? shownGeometry() : hiddenGeometry());
}

bool DetailContainerView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // A resize during a slide lands where the slide was heading, in the new layout.
        if (animation_->state() == QAbstractAnimation::Running)
            animation_->setEndValue(shown_ ? shownGeometry() : hiddenGeometry());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void DetailContainerView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CORNER_RADIUS, CORNER_RADIUS);
    painter.fillPath(path, QColor(22, 21, 21, 235));
}

} // namespace quorza
