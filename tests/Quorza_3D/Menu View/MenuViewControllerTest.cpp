/*
 * Checks the menu by clicking its rows and sending it key events, then reading the title, the page
 * stack and what two injected callbacks recorded. The fixture stands between the menu and the
 * outside: links land in a vector instead of a browser, and a dismissal is counted and completed
 * at once. The last test drops that dismisser and lets a MenuAnimator present the menu on a real
 * widget, from placing the card to giving the screen its buttons back.
 */
#include "Menu View/MenuViewController.h"

#include "Menu View/MenuAnimator.h"
#include "Menu View/MenuButton.h"
#include "QtTestApplication.h"
#include "Settings View/SettingsViewController.h"
#include "SettingsManager.h"
#include "ui_MenuView.h"

#include <QKeyEvent>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace quorza {
namespace {

class MenuViewControllerTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget, so the menu is held by pointer and
    // built here, after ensureQtApplication().
    MenuViewControllerTest() {
        ensureQtApplication();
        menu = std::make_unique<MenuViewController>(settings);
        menu->setURLOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
        menu->setDismisser([this](std::function<void()> completion) {
            ++dismissals;
            if (completion)
                completion();
        });
    }
    // sendEvent delivers before it returns and goes straight to the menu, so no focus is needed
    // and the effect can be checked on the next line.
    void escape() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(menu.get(), &key);
    }
    QString title() const { return menu->ui().titleLabel->text(); }

    // Declared before the menu, which is built on it, and so destroyed after it.
    SettingsManager settings{nullptr};
    std::unique_ptr<MenuViewController> menu;
    std::vector<QUrl> opened;
    int dismissals = 0;
};

TEST_F(MenuViewControllerTest, FiveRowsInOrderWithOneTopSeparator) {
    struct Row {
        QString title;
        bool topSeparator;
    };
    const Row expected[] = {{"Settings", false},
                            {"Replay Tutorial", false},
                            {"More Fenwyck Apps", true},
                            {"Rate on the App Store", false},
                            {"About", false}};
    // Stops the test on a wrong count, because the loop below indexes buttons() by the expected
    // rows.
    ASSERT_EQ(menu->buttons().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(menu->buttons()[i]->label()->text(), expected[i].title);
        EXPECT_EQ(menu->buttons()[i]->topSeparator() != nullptr, expected[i].topSeparator) << i;
    }
    // Five rows of 56 points with no spacing.
    EXPECT_EQ(menu->ui().stackView->height(), 280);
    EXPECT_FALSE(menu->ui().closeButton->isHidden());
    EXPECT_TRUE(menu->ui().backButton->isHidden());
}

TEST_F(MenuViewControllerTest, TheVersionLineSaysUnknownForMissingParts) {
    EXPECT_EQ(MenuViewController::versionLine("Quorza 3D", "0.1", "0.1.0"), "Quorza 3D 0.1 (0.1.0)");
    EXPECT_EQ(MenuViewController::versionLine("", "", ""), "Unknown Unknown (Unknown)");
}

TEST_F(MenuViewControllerTest, RowsOpenPagesAndLinksAndEscapeStepsBack) {
    menu->buttons()[0]->button()->click();
    EXPECT_EQ(title(), "Settings");
    EXPECT_TRUE(menu->ui().closeButton->isHidden());
    EXPECT_TRUE(qobject_cast<SettingsViewController *>(menu->ui().navigationStack->currentWidget()));
    // On a page, escape goes back to the root at index 0 and must not dismiss the menu; at the
    // root, further down, the same key does.
    escape();
    EXPECT_EQ(menu->ui().navigationStack->currentIndex(), 0);
    EXPECT_EQ(dismissals, 0);

    menu->buttons()[4]->button()->click();
    EXPECT_EQ(title(), "About");
    menu->ui().backButton->click();
    EXPECT_EQ(title(), "");

    menu->buttons()[2]->button()->click();
    menu->buttons()[3]->button()->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(MenuViewController::MORE_APPS_URL));
    // The page address and its query are compared apart, so the check does not depend on how the
    // query is written out.
    EXPECT_EQ(opened[1].toString(QUrl::RemoveQuery), MenuViewController::STORE_PAGE_URL);
    EXPECT_EQ(QUrlQuery(opened[1]).queryItemValue("action"), "write-review");

    escape();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(MenuViewControllerTest, ReplayTutorialAsksOnceTheMenuHasGone) {
    int replays = 0;
    // The dismissal count is checked inside the slot, since a check after the click could not tell
    // which came first.
    QObject::connect(menu.get(), &MenuViewController::replayTutorialRequested, [&] {
        EXPECT_EQ(dismissals, 1);
        ++replays;
    });
    menu->buttons()[1]->button()->click();
    EXPECT_EQ(replays, 1);
}

TEST_F(MenuViewControllerTest, TheAnimatorPlacesTheCardAndHidesTheScreensButtons) {
    // The card keeps a 20-point margin: 768 - 2 * 20 = 728 high, with a width of 400. The other
    // form fills the screen.
    EXPECT_EQ(MenuAnimator::menuGeometry({1024, 768}, true), QRect(20, 20, 400, 728));
    EXPECT_EQ(MenuAnimator::menuGeometry({375, 667}, false), QRect(0, 0, 375, 667));
    // The last row starts first, at 250, and each row above it 85 later: 250 + 4 * 85 = 590 for
    // the top one.
    EXPECT_EQ(MenuAnimator::rowDelays(5), (std::vector<int>{590, 505, 420, 335, 250}));

    QWidget screen;
    screen.resize(1024, 768);
    screen.show();
    std::vector<bool> chrome;
    MenuAnimator animator(screen, [&](bool visible) { chrome.push_back(visible); });
    // The fixture's dismisser would merely count, and the close below has to reach the animator.
    menu->setDismisser(nullptr);
    animator.present(*menu);
    EXPECT_TRUE(animator.isPresented());
    EXPECT_EQ(menu->geometry(), QRect(20, 20, 400, 728));
    EXPECT_EQ(chrome, std::vector<bool>{false});

    // Resizing the screen lays out the presented menu again, and at 500 wide it takes the
    // full-screen form.
    screen.resize(500, 700);
    EXPECT_EQ(menu->geometry(), QRect(0, 0, 500, 700));

    bool gone = false;
    menu->close();
    EXPECT_FALSE(animator.isPresented());
    animator.dismiss([&] { gone = true; }); // already going: nothing more
    // The buttons come back after close() has returned, so the event loop has to run until the
    // second call arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chrome.size() == 2; }, 5000));
    EXPECT_EQ(chrome, (std::vector<bool>{false, true}));
    EXPECT_FALSE(gone);
    // A QWidget deletes its children, and the fixture's unique_ptr owns the menu, so it is
    // detached before the local screen is destroyed.
    menu->setParent(nullptr);
}

} // namespace
} // namespace quorza
