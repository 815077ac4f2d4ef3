#include "MainScreenSearch.h"

#include "Platform/MapWidget.h"
#include "Search View/SearchTestSupport.h"

#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

namespace quorza {
namespace {

// The main screen's parts that search works with: the bar's slot, the map, and a window shortcut
// on Escape as the main screen has.
class MainScreenSearchTest : public ::testing::Test {
protected:
    MainScreenSearchTest() {
        screen.resize(1024, 768);
        area->setGeometry(20, 20, 400, 45);
        QObject::connect(new QShortcut(Qt::Key_Escape, &screen), &QShortcut::activated,
                         [this] { ++windowEscapes; });
        // The map has the keyboard at start, as in the program.
        screen.setFocusPolicy(Qt::StrongFocus);
        screen.setFocus();
        screen.show();
        screen.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&screen));
    }

    QApplication &application = testApplication();
    QWidget screen;
    QWidget *area = new QWidget(&screen);
    // A window of its own that is never shown: no GL here.
    std::unique_ptr<MapWidget> mapWidget = std::make_unique<MapWidget>(qz::MapOptions());
    MapWidget *map = mapWidget.get();
    MainScreenSearch search{screen, *area, *map};
    int windowEscapes = 0;
};

TEST_F(MainScreenSearchTest, FocusingTheBarLaysTheSearchOverTheMapAndEscapeLeavesIt) {
    QLineEdit *field = search.searchBar().textField();
    EXPECT_EQ(search.searchBar().parentWidget(), area);
    EXPECT_FALSE(search.isShowingSearch());

    search.focusSearch();
    EXPECT_TRUE(search.isShowingSearch());
    EXPECT_EQ(search.searchViewController().parentWidget(), &screen);
    EXPECT_TRUE(search.searchViewController().isVisible());
    EXPECT_FALSE(map->isEnabled());

    QTest::keyClicks(field, "LHR");
    EXPECT_EQ(field->text(), "LHR");
    // Escape belongs to the search while it is open, not to the window.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(windowEscapes, 0);
    EXPECT_FALSE(search.isShowingSearch());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(map->isEnabled());

    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_EQ(windowEscapes, 1);
}

TEST_F(MainScreenSearchTest, TheMenuButtonAsksForTheMenu) {
    int menus = 0;
    QObject::connect(&search, &MainScreenSearch::menuRequested, [&](QWidget *) { ++menus; });
    search.searchBar().menuButton()->click();
    EXPECT_EQ(menus, 1);
}

} // namespace
} // namespace quorza
