/*
 * Shows and hides the menu card inside a full-size container laid over the map screen. Presenting
 * moves the menu into the container, sizes it, hides the screen's buttons and starts the fade;
 * dismissing fades first and restores the screen when that ends. Event filters on the screen and
 * the container keep the card fitted on resize and turn a click beside it into a dismissal. The
 * presenting flag makes a repeated call to either side do nothing.
 */
#include "Menu View/MenuAnimator.h"

#include "Menu View/MenuButton.h"
#include "Menu View/MenuViewController.h"
#include "Search View/SearchViewController.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>

namespace quorza {

MenuAnimator::MenuAnimator(QWidget &mapVC, std::function<void(bool)> setChromeVisible)
    : mapVC_(mapVC), setChromeVisible_(std::move(setChromeVisible)), container_(new QWidget(&mapVC)) {
    container_->hide();
    container_->installEventFilter(this);
    mapVC_.installEventFilter(this);
}

MenuAnimator::~MenuAnimator() {
    mapVC_.removeEventFilter(this);
}

bool MenuAnimator::isRegular(QSize size) {
    return size.width() >= SearchViewController::REGULAR_WIDTH;
}

QRect MenuAnimator::menuGeometry(QSize size, bool regular) {
    if (!regular)
        return QRect(QPoint(), size);
    // A screen of 1000 by 700 gives a card 400 by 660 at (20, 20). A height under 40 gives 0
    // rather than a negative one.
    return QRect(REGULAR_INSET, REGULAR_INSET, REGULAR_WIDTH, std::max(size.height() - 2 * REGULAR_INSET, 0));
}

std::vector<int> MenuAnimator::rowDelays(int count) {
    std::vector<int> delays(static_cast<std::size_t>(std::max(count, 0)));
    // For 4 rows the delays are 505, 420, 335 and 250 ms. A count of zero or less gives an empty
    // list.
    for (int i = 0; i < count; ++i)
        delays[static_cast<std::size_t>(i)] = FIRST_ROW_DELAY_MS + (count - 1 - i) * ROW_DELAY_STEP_MS;
    return delays;
}

void MenuAnimator::present(MenuViewController &menu) {
    if (presenting_)
        return;
    presenting_ = true;
    menu_ = &menu;
    menu.setParent(container_);
    menu.setDismisser([this](std::function<void()> completion) { dismiss(std::move(completion)); });
    menu.popToRoot();
    container_->setGeometry(mapVC_.rect());
    layoutMenu();
    container_->show();
    container_->raise();
    // Changing the parent hides a widget, so the menu must be shown again explicitly, and before
    // it is given the focus.
    menu.show();
    menu.setFocus(Qt::PopupFocusReason);
    setChromeVisible_(false);
    animate(true, nullptr);
}

void MenuAnimator::dismiss(std::function<void()> completion) {
    if (!presenting_)
        return;
    // Cleared before the fade rather than after it, so a second click during the fade does not
    // start another dismissal.
    presenting_ = false;
    animate(false, [this, completion = std::move(completion)] {
        // The keyboard goes back to the screen rather than to whatever follows the card.
        mapVC_.setFocus(Qt::OtherFocusReason);
        container_->hide();
        setChromeVisible_(true);
        if (completion)
            completion();
    });
}

void MenuAnimator::animate(bool presenting, std::function<void()> completion) {
    if (!menu_)
        return;
    const auto &buttons = menu_->buttons();
    const auto delays = rowDelays(static_cast<int>(buttons.size()));
    // The rows are staggered only on the way in; on the way out they all start at once.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->animate(presenting, presenting ? delays[i] : 0);

    auto *effect = new QGraphicsOpacityEffect(menu_);
    // The animation gets no start value and begins from the current opacity, so this has to be set
    // before it starts.
    effect->setOpacity(presenting ? 0 : 1);
    menu_->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", menu_);
    fade->setDuration(DURATION_MS);
    fade->setEndValue(presenting ? 1.0 : 0.0);
    // The lambda holds a QPointer to the menu, which turns null if the menu is deleted during the
    // fade; the completion still runs then.
    connect(fade, &QPropertyAnimation::finished, this,
            [menu = menu_, presenting, completion = std::move(completion)] {
                // Drawing through the effect costs time, and the card is fully there now.
                if (menu && presenting)
                    menu->setGraphicsEffect(nullptr);
                if (completion)
                    completion();
            });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void MenuAnimator::layoutMenu() {
    if (!menu_)
        return;
    const bool regular = isRegular(mapVC_.size());
    menu_->setRegular(regular);
    menu_->setGeometry(menuGeometry(mapVC_.size(), regular));
}

bool MenuAnimator::eventFilter(QObject *watched, QEvent *event) {
    // The screen still handles its own resize, as the event is passed on. Crossing the regular
    // width switches the card between its two layouts here.
    if (watched == &mapVC_ && event->type() == QEvent::Resize) {
        container_->setGeometry(mapVC_.rect());
        layoutMenu();
    } else if (watched == container_ && event->type() == QEvent::MouseButtonPress) {
        // The card takes its own clicks; one beside it closes the menu.
        dismiss();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorza
