/*
 * Sends focus and key events straight to the search bar's text field and checks the buttons, the
 * text and the calls the delegate receives. Gaining focus starts an edit and swaps the menu button
 * for the back button; the back button or Escape ends the edit and brings the menu back. The
 * delegate logs its calls as strings in one list, so a single comparison checks both their content
 * and their order.
 */
#include "Search View/SearchBar.h"
#include "SearchTestSupport.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace quorza {
namespace {

struct RecordingSearchBarDelegate : SearchBarDelegate {
    void showMenu(QWidget *) override { calls.push_back("menu"); }
    void searchBarDidBeginEditing(SearchBar *) override { calls.push_back("begin"); }
    void searchBarDidEndEditing(SearchBar *) override { calls.push_back("end"); }
    void searchBarTextDidChange(SearchBar *, const QString &text) override {
        calls.push_back("text " + text.toStdString());
    }
    std::vector<std::string> calls;
};

class SearchBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.resize(400, 50);
        bar.setDelegate(&delegate);
        bar.show();
    }
    // sendEvent() delivers the event before it returns, so a temporary is enough and its effects
    // can be checked at once.
    void send(QEvent &&event) { QApplication::sendEvent(bar.textField(), &event); }
    void type(Qt::Key key, const QString &text = {}) {
        send(QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    }
    // The button mode may change some time after the event, so this runs the event loop until it
    // does. The assertion then reports a wait that ended without the change.
    void waitForMode(SearchBarButtonMode mode) {
        runUntil([&] { return bar.buttonMode() == mode; });
        ASSERT_EQ(bar.buttonMode(), mode);
    }

    // Declared before the bar because a QWidget can't be constructed until a QApplication exists.
    QApplication &application = testApplication();
    SearchBar bar;
    RecordingSearchBarDelegate delegate;
};

TEST_F(SearchBarTest, EditingTurnsTheMenuButtonIntoBack) {
    EXPECT_EQ(bar.textField()->placeholderText(), "Search Quorza 3D...");
    bar.menuButton()->click();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"menu"});

    send(QFocusEvent(QEvent::FocusIn, Qt::MouseFocusReason));
    waitForMode(SearchBarButtonMode::back);
    EXPECT_TRUE(bar.isEditing());
    EXPECT_TRUE(bar.menuButton()->isHidden());
    EXPECT_FALSE(bar.backButton()->isHidden());
    EXPECT_EQ(bar.backButton()->geometry(), bar.menuButton()->geometry());

    type(Qt::Key_L, "L");
    type(Qt::Key_H, "h");
    // Another window taking the keyboard leaves the edit going.
    send(QFocusEvent(QEvent::FocusOut, Qt::ActiveWindowFocusReason));
    // The list has no "end", which proves that the focus loss above did not finish the edit.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"menu", "begin", "text L", "text Lh"}));

    // The back button ends editing and clears the field; the menu comes back.
    bar.backButton()->click();
    EXPECT_EQ(delegate.calls.back(), "end");
    EXPECT_TRUE(bar.textField()->text().isEmpty());
    waitForMode(SearchBarButtonMode::menu);
    EXPECT_TRUE(bar.backButton()->isHidden());
    EXPECT_FALSE(bar.menuButton()->isHidden());
}

TEST_F(SearchBarTest, EscapeLeaves) {
    send(QFocusEvent(QEvent::FocusIn, Qt::TabFocusReason));
    type(Qt::Key_Z, "z");
    type(Qt::Key_Escape);
    EXPECT_FALSE(bar.isEditing());
    EXPECT_TRUE(bar.textField()->text().isEmpty());
    // Leaving clears the field, yet no empty "text " call is logged: the delegate hears only
    // "end".
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin", "text z", "end"}));
    waitForMode(SearchBarButtonMode::menu);
}

} // namespace
} // namespace quorza
