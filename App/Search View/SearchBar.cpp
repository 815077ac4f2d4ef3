/*
 * Runs the editing state of the search field and the switch between the two buttons. Focus
 * changes, Escape and the back button end up in didBeginEditing() or didEndEditing(), which act
 * only when editing_ really changes, tell the delegate and then start the button animation.
 * buttonMode_ follows when that animation finishes, so for its duration it lags behind editing_.
 * Text typed by the user goes straight to the delegate.
 */
#include "Search View/SearchBar.h"

#include "Search View/SearchImages.h"

#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace quorza {

const QColor SearchBar::BACKGROUND_COLOR(22, 21, 21);

namespace {

constexpr int BUTTON_WIDTH = 40;
constexpr int CORNER_RADIUS = 10;

QPushButton *imageButton(const QString &imageName, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    // A click leaves the focus in the text field, so pressing a button does not by itself end the
    // edit with a FocusOut.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(
        QIcon(SearchImages::image(imageName, QSize(22, 22), Qt::white, parent->devicePixelRatioF())));
    button->setIconSize(QSize(22, 22));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    button->setGraphicsEffect(new QGraphicsOpacityEffect(button));
    return button;
}

// The cast holds only for the buttons made by imageButton(), which installs this effect; giving
// them another one would break it.
QGraphicsOpacityEffect *opacity(QWidget *widget) {
    return static_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
}

} // namespace

SearchBar::SearchBar(QWidget *parent)
    : QWidget(parent), textField_(new QLineEdit(this)),
      menuButton_(imageButton(QStringLiteral("menu"), this)),
      backButton_(imageButton(QStringLiteral("prev-chevron"), this)), separatorView_(new QWidget(this)) {
    setAttribute(Qt::WA_TranslucentBackground);

    textField_->setFrame(false);
    textField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    //: Search text placeholder
    textField_->setPlaceholderText(tr("Search Quorza 3D..."));
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(209, 209, 214));
    palette.setColor(QPalette::Base, Qt::transparent);
    textField_->setPalette(palette);
    textField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 17px; }"));
    textField_->installEventFilter(this);
    // textEdited is emitted for the user's typing only, so the clear() in endEditing() is not
    // reported as a text change.
    connect(textField_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (delegate_)
            delegate_->searchBarTextDidChange(this, text);
    });

    backButton_->hide();
    connect(menuButton_, &QPushButton::clicked, this, &SearchBar::handleActionButton);
    connect(backButton_, &QPushButton::clicked, this, &SearchBar::handleActionButton);

    separatorView_->setFixedWidth(1);
    separatorView_->setStyleSheet(QStringLiteral("background: rgb(68, 67, 67);"));

    // "H:|-[menuButton(==40)]-[separatorView(==1)]-20-[textField]-|"; the back button lies over the
    // menu button and is placed by hand so it can slide.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    menuButton_->setFixedWidth(BUTTON_WIDTH);
    // The field stays put while the menu button is hidden behind the back button.
    QSizePolicy menuPolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    menuPolicy.setRetainSizeWhenHidden(true);
    menuButton_->setSizePolicy(menuPolicy);
    layout->addWidget(menuButton_);
    // "V:|-10-[separatorView]-10-|"
    auto *separatorColumn = new QVBoxLayout;
    separatorColumn->setContentsMargins(0, 10, 0, 10);
    separatorColumn->addWidget(separatorView_);
    layout->addLayout(separatorColumn);
    // The layout adds its own spacing of 8 here, so 12 more makes the 20.
    layout->addSpacing(20 - layout->spacing());
    layout->addWidget(textField_, 1);
    separatorView_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void SearchBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), CORNER_RADIUS, CORNER_RADIUS);
    painter.fillPath(path, BACKGROUND_COLOR);
}

void SearchBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // While a switch is running, the animation places the back button; otherwise it is kept over
    // the menu button, which the layout places.
    if (!animation_)
        backButton_->setGeometry(menuButton_->geometry());
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched != textField_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        didBeginEditing();
    } else if (event->type() == QEvent::FocusOut) {
        // Another window taking the keyboard for a while does not end the edit.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            didEndEditing();
    } else if (event->type() == QEvent::ShortcutOverride &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape leaves the search before it means anything to the window around the bar.
        event->accept();
        return true;
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        endEditing();
        return true;
    }
    // The field still gets the event, focus changes included.
    return false;
}

void SearchBar::handleActionButton() {
    if (buttonMode_ == SearchBarButtonMode::back)
        endEditing();
    else if (delegate_)
        delegate_->showMenu(this);
}

void SearchBar::endEditing() {
    // Losing the focus normally ends the edit through eventFilter() already, and the direct call
    // then does nothing; it is needed when the field had no focus to lose. The text is cleared
    // last, so the delegate still finds it in the field when told that editing ended.
    textField_->clearFocus();
    didEndEditing();
    textField_->clear();
}

void SearchBar::didBeginEditing() {
    // Coming back from another window or a popup brings a FocusIn while the edit is still open; it
    // must not be announced twice.
    if (editing_)
        return;
    // Set before the delegate is called, so that isEditing() already gives the new state there.
    editing_ = true;
    if (delegate_)
        delegate_->searchBarDidBeginEditing(this);
    setButtonMode(false);
}

void SearchBar::didEndEditing() {
    if (!editing_)
        return;
    editing_ = false;
    if (delegate_)
        delegate_->searchBarDidEndEditing(this);
    setButtonMode(true);
}

void SearchBar::setButtonMode(bool menu) {
    // An animation stopped early does not emit finished(), so the interrupted switch neither hides
    // a button nor sets the mode.
    if (animation_)
        animation_->stop();
    // The animations have no start values and begin from the current ones, so the opacities and
    // the position are first set to the opposite state. Both buttons must be visible to
    // cross-fade.
    opacity(backButton_)->setOpacity(menu ? 1 : 0);
    opacity(menuButton_)->setOpacity(menu ? 0 : 1);
    backButton_->show();
    menuButton_->show();

    const QRect menuGeometry = menuButton_->geometry();
    const int x = menuGeometry.x();
    // With the menu button at x 8, the back button comes in from 38 to 8 and leaves from 8 to -22.
    backButton_->setGeometry(menuGeometry.translated(menu ? 0 : BUTTON_SLIDE, 0));
    const QPoint target(menu ? x - BUTTON_SLIDE : x, menuGeometry.y());

    auto *group = new QParallelAnimationGroup(this);
    const auto animate = [group](QObject *object, const QByteArray &property, const QVariant &to) {
        auto *animation = new QPropertyAnimation(object, property, group);
        animation->setDuration(ANIMATION_DURATION_MS);
        animation->setEndValue(to);
        group->addAnimation(animation);
    };
    animate(opacity(menuButton_), "opacity", menu ? 1.0 : 0.0);
    animate(opacity(backButton_), "opacity", menu ? 0.0 : 1.0);
    animate(backButton_, "pos", target);
    connect(group, &QParallelAnimationGroup::finished, this, [this, menu] {
        // The faded button is hidden as well, since at opacity 0 it would still take clicks.
        if (menu) {
            backButton_->hide();
            buttonMode_ = SearchBarButtonMode::menu;
        } else {
            menuButton_->hide();
            buttonMode_ = SearchBarButtonMode::back;
        }
    });
    animation_ = group;
    // The group deletes itself when done, and animation_, a QPointer, then becomes null;
    // resizeEvent() relies on that.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorza
