/*
 * Draws one menu row and animates it in and out. A single number, the presence, drives the whole
 * look: 0 is gone, 1 is fully there, and values between set the opacity, the sideways shift and
 * the icon's size. The animation changes only that number, and setPresence turns each step into
 * new opacities and a new layout. A resize lays the row out again from the current presence.
 */
#include "Menu View/MenuButton.h"

#include "Menu View/MenuImages.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace quorza {

const QColor MenuButton::SEPARATOR_COLOR(41, 40, 40);

namespace {

constexpr int SEPARATOR_INSET = 20;
constexpr int ICON_X = 30;
// How far left the text starts when gone, and how small the icon is.
constexpr double SLIDE = 50;
constexpr double SMALLEST_ICON = 0.2;

QWidget *separator(QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(QStringLiteral("background: %1;").arg(MenuButton::SEPARATOR_COLOR.name()));
    return view;
}

// A null widget is accepted because the top separator is optional. The effect is made on first use
// and reused, so the steps of an animation do not each create one.
void setOpacity(QWidget *widget, double opacity) {
    if (!widget)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    // Fully there, the effect only costs drawing time.
    effect->setEnabled(opacity < 1);
}

} // namespace

MenuButton::MenuButton(const QString &title, const QString &imageName, bool showTopSeparator, QWidget *parent)
    : QWidget(parent), button_(new QPushButton(this)), imageView_(new QLabel(this)),
      label_(new QLabel(title, this)), bottomSeparator_(separator(this)) {
    if (showTopSeparator)
        topSeparator_ = separator(this);
    // The button lies over the rest, so it takes every click on the row.
    button_->raise();
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setAccessibleName(title);
    button_->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; }"
                       "QPushButton:hover, QPushButton:focus { background: rgba(255, 255, 255, 18); }"
                       "QPushButton:pressed { background: rgba(255, 255, 255, 36); }"));
    imageView_->setPixmap(
        MenuImages::image(imageName, QSize(ICON_SIZE, ICON_SIZE), Qt::white, devicePixelRatioF()));
    // The icon's label shrinks with the presence, and this makes the picture shrink along with it
    // instead of being cut off.
    imageView_->setScaledContents(true);
    label_->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 500;"));
    setMinimumHeight(ROW_HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuButton::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void MenuButton::layoutSubviews() {
    const int w = width(), h = height();
    // The shift is -50 at presence 0, -25 at 0.5 and 0 at 1, so separators and text slide in from
    // the left.
    const int slide = static_cast<int>(std::lround((presence_ - 1) * SLIDE));
    button_->setGeometry(rect());
    if (topSeparator_)
        topSeparator_->setGeometry(SEPARATOR_INSET + slide, 0, w - 2 * SEPARATOR_INSET, 1);
    bottomSeparator_->setGeometry(SEPARATOR_INSET + slide, h - 1, w - 2 * SEPARATOR_INSET, 1);
    // The scale runs from 0.2 at presence 0 through 0.6 at 0.5 to 1. Half of the lost size is
    // added back to the position, so the icon grows about a fixed centre.
    const double scale = SMALLEST_ICON + (1 - SMALLEST_ICON) * presence_;
    const double side = ICON_SIZE * scale;
    imageView_->setGeometry(QRectF(ICON_X + (ICON_SIZE - side) / 2, (h - side) / 2, side, side).toRect());
    const int labelX = ICON_SIZE + ICON_X + ICON_MARGIN;
    label_->setGeometry(labelX + slide, 0, w - labelX, h);
}

void MenuButton::setPresence(double presence) {
    presence_ = presence;
    for (QWidget *view : {static_cast<QWidget *>(imageView_), static_cast<QWidget *>(label_), topSeparator_,
                          bottomSeparator_})
        setOpacity(view, presence);
    layoutSubviews();
}

// A running animation is stopped first, otherwise two of them would write the presence in turn.
void MenuButton::animate(bool presenting, int delayMs) {
    if (animation_)
        animation_->stop();
    // The row jumps to its starting look before the pause, so it stays invisible while it waits to
    // come in. The fade has no start value of its own and continues from this one.
    setPresence(presenting ? 0 : 1);
    auto *group = new QSequentialAnimationGroup(this);
    group->addPause(delayMs);
    auto *fade = new QPropertyAnimation(this, "presence", group);
    fade->setDuration(ANIMATION_DURATION_MS);
    fade->setEndValue(presenting ? 1.0 : 0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(fade);
    animation_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorza
