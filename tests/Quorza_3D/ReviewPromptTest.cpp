/*
 * Checks when the review prompt is due and how it appears. The activation count lives in a
 * UserDefaults object backed by a temporary file, so the tests set or read the stored value
 * directly around each call. The last test goes through activate() with a real widget and looks
 * for the note on it.
 */
#include "ReviewPrompt.h"

#include "NoteView.h"
#include "Platform/UserDefaults.h"
#include "QtTestApplication.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorza {
namespace {

class ReviewPromptTest : public ::testing::Test {
protected:
    ~ReviewPromptTest() override { std::filesystem::remove(file); }
    // The process id keeps test processes running at the same time from sharing one file. The path
    // must be declared before the defaults, which are built from it.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qz-review-" + std::to_string(getpid()) + ".json");
    qz::UserDefaults defaults{file};
};

TEST_F(ReviewPromptTest, TheTwelfthActivationAsksAndEveryLaterOne) {
    for (int activation = 1; activation <= 14; ++activation) {
        EXPECT_EQ(ReviewPrompt::countActivation(defaults), activation >= 12) << activation;
        // The stored count stops at 11: the twelfth activation asks without raising it, and so do
        // those after it.
        EXPECT_EQ(defaults.integerForKey(ReviewPrompt::ACTIVATION_COUNT_KEY), std::min(activation, 11));
    }
}

TEST_F(ReviewPromptTest, ABadStoredCountStartsAgain) {
    defaults.setString("many", ReviewPrompt::ACTIVATION_COUNT_KEY);
    EXPECT_FALSE(ReviewPrompt::countActivation(defaults));
    EXPECT_EQ(defaults.integerForKey(ReviewPrompt::ACTIVATION_COUNT_KEY), 1);
    defaults.setInteger(-40, ReviewPrompt::ACTIVATION_COUNT_KEY);
    EXPECT_FALSE(ReviewPrompt::countActivation(defaults));
    EXPECT_EQ(defaults.integerForKey(ReviewPrompt::ACTIVATION_COUNT_KEY), 1);
}

TEST_F(ReviewPromptTest, TheNoteShowsOnceARunAndBlocksNothing) {
    ensureQtApplication();
    QWidget screen;
    screen.resize(800, 600);
    // Starting at the threshold makes the very next activation ask.
    defaults.setInteger(ReviewPrompt::ACTIVATIONS_BEFORE_REQUEST, ReviewPrompt::ACTIVATION_COUNT_KEY);
    ReviewPrompt prompt;
    const QUrl page("https://example.org/app?action=write-review");
    prompt.activate(defaults, screen, page);
    NoteView *note = NoteView::shown(screen);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().contains("https://example.org/app?action=write-review"));
    EXPECT_EQ(note->focusPolicy(), Qt::NoFocus);
    // With the first note gone, any note found after the second activation would have to be a new
    // one.
    delete note;
    prompt.activate(defaults, screen, page);
    EXPECT_FALSE(NoteView::shown(screen));
}

} // namespace
} // namespace quorza
