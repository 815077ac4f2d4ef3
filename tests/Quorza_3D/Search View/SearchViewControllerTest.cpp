/*
 * Drives the search screen through a text field, key events and its debounced search, and checks
 * the table, title, indicator and delegate calls that follow. The fixture supplies four sample
 * flights, four sample airports and the places file from the resource folder. Answers come in
 * after performSearch() returns, so a test calls search(), then finish() to run events and the
 * main queue until the results are complete, and reads the rows after that. Tests that look at the
 * screen while it is still waiting leave finish() out or call it later.
 */
#include "Search View/SearchViewController.h"
#include "Search View/SearchBar.h"
#include "Search View/SearchHelpView.h"
#include "SearchTestSupport.h"
#include "ui_SearchHelpView.h"
#include "ui_SearchView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorza {
namespace {

const std::filesystem::path REAL_PLACES = std::filesystem::path(QZ_APP_RESOURCES) / "places.bin";

// Keeps the titles in the order they were chosen, so a test can check both which rows were picked
// and how often the screen reported a choice.
struct RecordingSearchViewDelegate : SearchViewDelegate {
    void searchViewDidSelect(SearchViewController *, const SearchResult &result) override {
        chosen.push_back(result.title);
    }
    std::vector<QString> chosen;
};

class SearchViewControllerTest : public ::testing::Test {
protected:
    SearchViewControllerTest() : screen(&field, *airports, REAL_PLACES) {
        screen.setFlightSource(sampleFlights);
        screen.setDelegate(&delegate);
        screen.resize(400, 500);
    }

    // Calls performSearch() directly, so tests need not wait for the debounce, which has a test of
    // its own.
    void search(const QString &term) {
        field.setText(term);
        screen.performSearch();
    }
    // runUntil() gives up after 500 rounds, so completion is asserted here. ASSERT_TRUE returns
    // from this helper alone; the calling test carries on after a failure.
    void finish() {
        runUntil([&] { return screen.results().isComplete(); });
        ASSERT_TRUE(screen.results().isComplete());
    }
    // Delivers the press to the field synchronously, without focus or an active window, so its
    // effect can be checked on return. It bypasses Qt's shortcut handling.
    void key(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&field, &event);
    }
    const Ui::SearchView &ui() const { return screen.ui(); }

    // Members are built in this order: widgets need the QApplication first, and the screen takes
    // the field and the airports. Destruction runs backwards, so the screen goes before everything
    // it was given.
    QApplication &application = testApplication();
    QLineEdit field;
    std::unique_ptr<AirportManager> airports = sampleAirports();
    RecordingSearchViewDelegate delegate;
    SearchViewController screen;
};

TEST_F(SearchViewControllerTest, HelpForShortTermsThenTitleTableAndIndicator) {
    const auto &help = *ui().searchHelpView;
    EXPECT_EQ(help.ui().titleLabel->text(), "Search Quorza 3D for...");
    EXPECT_EQ(help.ui().flightsIcon->imageName(), "aircraft-result");
    // Help and table exclude each other, so one flag covers both as well as the title. At two
    // letters the indicator already spins.
    for (const auto &[term, showsHelp, spins] : std::vector<std::tuple<QString, bool, bool>>{
             {"", true, false}, {"L", true, false}, {"LH", false, true}}) {
        screen.reset(term);
        EXPECT_EQ(ui().searchHelpView->isHidden(), !showsHelp) << term.toStdString();
        EXPECT_EQ(ui().tableView->isHidden(), showsHelp) << term.toStdString();
        EXPECT_EQ(ui().titleLabel->isHidden(), showsHelp) << term.toStdString();
        EXPECT_EQ(ui().activityIndicator->isAnimating(), spins) << term.toStdString();
    }
}

TEST_F(SearchViewControllerTest, SearchesOnlyWithAircraftAndThreeLetters) {
    search("LH");
    EXPECT_EQ(screen.results().searchTerm(), "");
    // Shares the field but gets no flight source, so even three letters leave its search term
    // empty.
    SearchViewController withoutAircraft(&field, *airports, REAL_PLACES);
    field.setText("LHR");
    withoutAircraft.performSearch();
    EXPECT_EQ(withoutAircraft.results().searchTerm(), "");
}

TEST_F(SearchViewControllerTest, TheIndicatorSpinsUntilBothAnswersAreIn) {
    search("zuri");
    EXPECT_TRUE(ui().activityIndicator->isAnimating());
    finish();
    EXPECT_FALSE(ui().activityIndicator->isAnimating());
    const auto &items = screen.results().items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(ui().tableView->count(), int(items.size()));
    EXPECT_EQ(ui().titleLabel->text(), QString("%1 results for \"zuri\"").arg(items.size()));
    // The airport and the places, the city among them.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const SearchResult &r) { return r.kind() == SearchResult::Kind::airport; }));
    // The plain letters "zuri" also find the accented "Zürich".
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const SearchResult &r) { return r.title == "Zürich (Switzerland)"; }));
}

TEST_F(SearchViewControllerTest, TypingOnDropsTheOlderAnswers) {
    search("LHR");
    search("JFK-");
    finish();
    EXPECT_EQ(screen.results().searchTerm(), "JFK-");
    // "LHR" is the code of Heathrow, so a late answer to the first search would show up as a
    // Heathrow row. "JFK-" matches the route JFK-LHR of AA100 but not LHR-JFK, where nothing
    // follows JFK.
    for (const auto &item : screen.results().items())
        EXPECT_FALSE(item.title.contains("Heathrow")) << item.title.toStdString();
    EXPECT_EQ(screen.results().items().at(0).title, "AA100 (AAL100 / N123AA)");
}

TEST_F(SearchViewControllerTest, ArrowsMoveEnterChooses) {
    search("LHR");
    finish();
    ASSERT_GE(ui().tableView->count(), 3);
    key(Qt::Key_Return); // no row yet: the first
    // Three ups follow two downs, so the last one has to be held at row 0.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up); // stays on the first row
    EXPECT_EQ(screen.currentRow(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Enter);
    const auto &items = screen.results().items();
    EXPECT_EQ(delegate.chosen, (std::vector<QString>{items[0].title, items[1].title}));
}

TEST_F(SearchViewControllerTest, ArrowsAndEnterAreNoWindowShortcutsWhileSearching) {
    int shortcuts = 0;
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return})
        QObject::connect(new QShortcut(key, &field), &QShortcut::activated, [&] { ++shortcuts; });
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    search("LHR");
    finish();
    // QTest::keyClick goes through Qt's shortcut handling, unlike key(), and shortcuts need the
    // active window. From no row the presses lead to 0, 1 and back to 0.
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(screen.currentRow(), 0);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(shortcuts, 0);
    EXPECT_EQ(delegate.chosen.size(), 1u);
}

TEST_F(SearchViewControllerTest, BadTermsNeverStall) {
    // Each term must complete and come back whole: neither the blanks nor the 10000 characters may
    // be trimmed.
    const QString terms[] = {"✈️🛫😀",
                             "مطار دبي",
                             "שדה תעופה",
                             QString(10000, QLatin1Char('x')),
                             QString(10000, QLatin1Char('-')),
                             "          ",
                             "\t\n\r"};
    for (const auto &term : terms) {
        search(term);
        finish();
        EXPECT_EQ(screen.results().searchTerm(), term);
    }
}

TEST_F(SearchViewControllerTest, TheDebounceSearchesOncePaused) {
    field.setText("JFK");
    screen.scheduleSearch();
    EXPECT_EQ(screen.results().searchTerm(), "");
    runUntil([&] { return screen.results().searchTerm() == "JFK"; });
    EXPECT_EQ(screen.results().searchTerm(), "JFK");
}

TEST_F(SearchViewControllerTest, PlacedAsOnATabletOrAPhone) {
    struct Case {
        QSize parent;
        QRect card;
    };
    const Case cases[] = {
        {{1024, 768}, {20, 75, 400, 768 - 75 - 10}},
        {{375, 667}, {10, 65, 355, 667 - 65 - 10}},
    };
    for (const auto &c : cases) {
        QWidget parent;
        parent.resize(c.parent);
        parent.show();
        screen.reset("LHR");
        screen.moveToParent(&parent);
        EXPECT_EQ(screen.geometry(), c.card);
        EXPECT_EQ(screen.results().searchTerm(), ""); // attaching resets
        parent.resize(c.parent + QSize(0, 100));
        EXPECT_EQ(screen.geometry().height(), c.card.height() + 100);
        // A QWidget deletes its children, and the screen is a member of the fixture, so it must
        // leave before the parent goes out of scope.
        screen.moveToParent(nullptr);
    }
}

} // namespace
} // namespace quorza
