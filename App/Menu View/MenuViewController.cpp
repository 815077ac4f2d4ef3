/*
 * Builds the menu card and runs its page stack. The constructor fills the rows from a table and
 * connects each to a slot, which pushes a page, opens a link or asks for the menu to be taken
 * away. Pages are added and dropped at the end of the stack, and each change ends by bringing the
 * navigation bar in line with the page on top. Taking the card off the screen is left to the
 * dismisser, and opening links to the URL opener, so both can be replaced from outside.
 */
#include "Menu View/MenuViewController.h"

#include "Menu View/AttributionViewController.h"
#include "Menu View/MenuButton.h"
#include "Menu View/MenuImages.h"
#include "Search View/SearchBar.h"
#include "Search View/SearchImages.h"
#include "Settings View/SettingsViewController.h"
#include "ui_MenuView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

namespace quorza {

MenuViewController::MenuViewController(SettingsManager &settings, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MenuView>()), settings_(settings),
      urlOpener_([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {
    ui_->setupUi(this);
    // Leaves the area outside the rounded corners of paintEvent() see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets the card itself take the keyboard, by click or by Tab, so that Escape reaches event().
    setFocusPolicy(Qt::StrongFocus);
    const qreal ratio = devicePixelRatioF();
    ui_->closeButton->setIcon(MenuImages::image(QStringLiteral("close"), QSize(20, 20), Qt::white, ratio));
    ui_->backButton->setIcon(
        SearchImages::image(QStringLiteral("prev-chevron"), QSize(22, 22), Qt::white, ratio));
    connect(ui_->closeButton, &QPushButton::clicked, this, &MenuViewController::close);
    connect(ui_->backButton, &QPushButton::clicked, this, &MenuViewController::pop);

    struct Row {
        QString title;
        const char *image;
        bool topSeparator;
        void (MenuViewController::*action)();
    };
    const Row rows[] = {
        {tr("Settings"), "menu-settings", false, &MenuViewController::showSettings},
        {tr("Replay Tutorial"), "menu-tutorial", false, &MenuViewController::showTutorial},
        {tr("More Fenwyck Apps"), "menu-other-apps", true, &MenuViewController::showMoreApps},
        {tr("Rate on the App Store"), "menu-review", false, &MenuViewController::showReviewScreen},
        {tr("About"), "menu-settings", false, &MenuViewController::showAboutScreen},
    };
    // The stack view is the parent of the buttons and deletes them; buttons_ only points at them.
    // The layout shows them in the order of the table.
    for (const Row &row : rows) {
        auto *button =
            new MenuButton(row.title, QString::fromLatin1(row.image), row.topSeparator, ui_->stackView);
        connect(button->button(), &QPushButton::clicked, this, row.action);
        ui_->stackViewLayout->addWidget(button);
        buttons_.push_back(button);
    }
    const int rowCount = static_cast<int>(buttons_.size());
    // Counts one spacing for each row: five rows with a spacing of 2 give 5 * (2 + 56) = 290. It
    // needs the finished list, so it comes after the loop.
    ui_->stackView->setFixedHeight(rowCount * (ui_->stackViewLayout->spacing() + MenuButton::ROW_HEIGHT));
    const QString version = QApplication::applicationVersion();
    // The short version is the first two parts of the full one: "0.1.0" gives "0.1". An empty
    // version makes both read "Unknown".
    ui_->versionLabel->setText(
        versionLine(QApplication::applicationName(), version.section(QLatin1Char('.'), 0, 1), version));
    updateNavigationBar();
}

// Defined here, where Ui::MenuView is a complete type; the unique_ptr could not delete it from the
// header.
MenuViewController::~MenuViewController() = default;

QString MenuViewController::versionLine(const QString &name, const QString &version, const QString &build) {
    const auto orUnknown = [](const QString &part) {
        return part.isEmpty() ? tr("Unknown") : part;
    };
    // The three texts go into one arg() call, so a "%2" inside the name is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2 (%3)").arg(orUnknown(name), orUnknown(version), orUnknown(build));
}

QUrl MenuViewController::reviewURL() {
    QUrl url(QString::fromLatin1(STORE_PAGE_URL));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("write-review"));
    url.setQuery(query);
    return url;
}

void MenuViewController::setRegular(bool regular) {
    regular_ = regular;
    update();
}

void MenuViewController::push(QWidget *page, const QString &title) {
    // The title travels with the page as a property, so going back finds the title of the page
    // below without a second list.
    page->setProperty("navigationTitle", title);
    ui_->navigationStack->addWidget(page);
    ui_->navigationStack->setCurrentWidget(page);
    updateNavigationBar();
}

void MenuViewController::pop() {
    QStackedWidget *stack = ui_->navigationStack;
    // The first page holds the rows and is never dropped.
    if (stack->count() <= 1)
        return;
    QWidget *page = stack->widget(stack->count() - 1);
    stack->removeWidget(page);
    // removeWidget() does not delete the page. deleteLater() waits for the event loop, so a page
    // may still be running a handler of its own when it is popped.
    page->deleteLater();
    stack->setCurrentIndex(stack->count() - 1);
    updateNavigationBar();
}

void MenuViewController::popToRoot() {
    while (ui_->navigationStack->count() > 1)
        pop();
}

void MenuViewController::updateNavigationBar() {
    const bool atRoot = ui_->navigationStack->currentIndex() == 0;
    ui_->closeButton->setVisible(atRoot);
    ui_->backButton->setVisible(!atRoot);
    ui_->titleLabel->setText(
        atRoot ? QString() : ui_->navigationStack->currentWidget()->property("navigationTitle").toString());
}

void MenuViewController::close() {
    // The completion passed here is empty, so a dismisser has to test it before calling it.
    // Without a dismisser nothing happens.
    if (dismisser_)
        dismisser_(nullptr);
}

void MenuViewController::showSettings() {
    auto *settings = new SettingsViewController(settings_);
    connect(settings, &SettingsViewController::unitsChanged, this, &MenuViewController::unitsChanged);
    push(settings, tr("Settings"));
}

void MenuViewController::showTutorial() {
    // Handed over as the completion so that the signal comes after the menu has gone; without a
    // dismisser it is sent at once. It holds `this`, so the menu must still exist when the
    // dismisser calls it.
    const auto replay = [this] {
        emit replayTutorialRequested();
    };
    if (dismisser_)
        dismisser_(replay);
    else
        replay();
}

void MenuViewController::showMoreApps() {
    urlOpener_(QUrl(QString::fromLatin1(MORE_APPS_URL)));
}

void MenuViewController::showReviewScreen() {
    urlOpener_(reviewURL());
}

void MenuViewController::showAboutScreen() {
    push(new AttributionViewController, tr("About"));
}

// Qt first offers the key as a ShortcutOverride; accepting that makes it come back as a KeyPress
// instead of setting off a shortcut. Only the KeyPress acts, so one stroke goes back one page and
// not two.
bool MenuViewController::event(QEvent *event) {
    // Escape belongs to the menu while it has the keyboard, not to the map screen's shortcuts.
    const bool escape = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
                        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (!escape)
        return QWidget::event(event);
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        if (ui_->navigationStack->count() > 1)
            pop();
        else
            close();
    }
    return true;
}

void MenuViewController::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The card paints its own background; a radius of 0 gives plain square corners.
    const int radius = regular_ ? CORNER_RADIUS : 0;
    path.addRoundedRect(rect(), radius, radius);
    painter.fillPath(path, SearchBar::BACKGROUND_COLOR);
}

} // namespace quorza
