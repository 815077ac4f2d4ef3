#pragma once

namespace qz {
class UserDefaults;
}

class QWidget;
class QUrl;

namespace quorza {

// Asks for a review after the program has been activated often enough: the first request comes at
// the twelfth activation and every later one asks again; the note that asks is shown at most once
// a run, as a line at the bottom of the screen that links to the program's page.
class ReviewPrompt {
public:
    static constexpr const char *ACTIVATION_COUNT_KEY = "kNumAppLaunchesSinceFirstReviewRequest";
    static constexpr int ACTIVATIONS_BEFORE_REQUEST = 11;

    // Counts one activation; true when it asks for a review.
    static bool countActivation(qz::UserDefaults &defaults);
    // Counts one activation and shows the note over `screen` when it asks (the first time this run).
    void activate(qz::UserDefaults &defaults, QWidget &screen, const QUrl &page);

private:
    bool shownThisRun_ = false;
};

} // namespace quorza
