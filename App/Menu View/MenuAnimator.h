#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

class QWidget;

namespace quorza {

class MenuViewController;

// Brings the menu in over the map screen and takes it away: the card fades in over half a second
// while its rows come in from the last to the first, and the screen's own buttons hide meanwhile.
// On a wide screen the card is 400 points wide at 20 from the top left, else it fills the screen.
// A click beside the card takes it away.
class MenuAnimator : public QObject {
    Q_OBJECT

public:
    static constexpr int DURATION_MS = 500;
    static constexpr int FIRST_ROW_DELAY_MS = 250;
    static constexpr int ROW_DELAY_STEP_MS = 85;
    static constexpr int REGULAR_INSET = 20;
    static constexpr int REGULAR_WIDTH = 400;

    // `mapVC` must outlive the animator; `setChromeVisible` hides and shows its buttons.
    MenuAnimator(QWidget &mapVC, std::function<void(bool)> setChromeVisible);
    ~MenuAnimator() override;

    // The menu becomes a child of the screen for as long as it is shown.
    void present(MenuViewController &menu);
    // `completion` runs once the menu has gone.
    void dismiss(std::function<void()> completion = nullptr);
    bool isPresented() const { return presenting_; }

    // Where the card goes in a screen of `size`; `regular` tells whether the screen is wide.
    static QRect menuGeometry(QSize size, bool regular);
    static bool isRegular(QSize size);
    // The rows' start delays, first row first: the last row starts first.
    static std::vector<int> rowDelays(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void animate(bool presenting, std::function<void()> completion);
    void layoutMenu();

    QWidget &mapVC_;
    std::function<void(bool)> setChromeVisible_;
    // Full size over the screen, clear; holds the card while it is shown.
    QWidget *container_ = nullptr;
    QPointer<MenuViewController> menu_;
    bool presenting_ = false;
};

} // namespace quorza
