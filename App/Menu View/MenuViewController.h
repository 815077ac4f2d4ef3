#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class MenuView;
}

namespace quorza {

class MenuButton;
class SettingsManager;

// The menu card that slides in over the map, laid out by MenuView.ui: a navigation bar (close, or
// back on a pushed page), the rows, and the program's version at the bottom. The rows open the
// settings and the attribution page on the card's own page stack, replay the tutorial, and open
// the maker's pages in the browser. Escape goes back a page, or closes the menu.
class MenuViewController : public QWidget {
    Q_OBJECT

public:
    static constexpr int CORNER_RADIUS = 10;
    // The maker's page of apps and this program's page, where reviews are written.
    static constexpr const char *MORE_APPS_URL = "https://apps.apple.com/developer/id1440611006";
    static constexpr const char *STORE_PAGE_URL = "https://apps.apple.com/app/id1440611010";

    // How the menu is taken away, calling the completion when it is gone.
    using Dismisser = std::function<void(std::function<void()> completion)>;
    using URLOpener = std::function<bool(const QUrl &)>;

    // `settings` must outlive the menu.
    explicit MenuViewController(SettingsManager &settings, QWidget *parent = nullptr);
    ~MenuViewController() override;

    const Ui::MenuView &ui() const { return *ui_; }
    const std::vector<MenuButton *> &buttons() const { return buttons_; }
    void setDismisser(Dismisser dismisser) { dismisser_ = std::move(dismisser); }
    // The desktop's browser unless replaced.
    void setURLOpener(URLOpener opener) { urlOpener_ = std::move(opener); }
    // Rounded on a wide window, square when the card fills a narrow one.
    void setRegular(bool regular);

    // Shows `page` over the current one, with `title` in the navigation bar; the menu owns it.
    void push(QWidget *page, const QString &title);
    // Back to the rows, dropping the pushed pages.
    void popToRoot();
    // "Quorza 3D 0.1 (0.1.0)"; each missing part reads "Unknown".
    static QString versionLine(const QString &name, const QString &version, const QString &build);
    // The store page with action=write-review.
    static QUrl reviewURL();

public slots:
    void close();
    void showSettings();
    void showTutorial();
    void showMoreApps();
    void showReviewScreen();
    void showAboutScreen();

signals:
    // After the menu has gone.
    void replayTutorialRequested();
    // The user picked another speed or altitude unit.
    void unitsChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void pop();
    void updateNavigationBar();

    std::unique_ptr<Ui::MenuView> ui_;
    SettingsManager &settings_;
    std::vector<MenuButton *> buttons_;
    Dismisser dismisser_;
    URLOpener urlOpener_;
    bool regular_ = true;
};

} // namespace quorza
