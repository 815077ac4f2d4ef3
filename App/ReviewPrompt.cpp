/*
 * Keeps the activation count in the defaults and shows a note with a link once the count is high
 * enough. The count stops at the threshold, so later activations ask without writing.
 */
#include "ReviewPrompt.h"

#include "NoteView.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QUrl>

namespace quorza {

bool ReviewPrompt::countActivation(qz::UserDefaults &defaults) {
    const auto count = defaults.integerForKey(ACTIVATION_COUNT_KEY);
    // From 0, eleven calls store 1 to 11 and return false; the twelfth finds 11 and returns true.
    if (count >= ACTIVATIONS_BEFORE_REQUEST)
        return true;
    // A negative count (a hand-edited file) starts again from nothing.
    defaults.setInteger(std::max<std::int64_t>(count, 0) + 1, ACTIVATION_COUNT_KEY);
    return false;
}

void ReviewPrompt::activate(qz::UserDefaults &defaults, QWidget &screen, const QUrl &page) {
    if (!countActivation(defaults) || shownThisRun_)
        return;
    shownThisRun_ = true;
    NoteView::show(screen,
                   QCoreApplication::translate(
                       "ReviewPrompt", "Enjoying Quorza 3D? <a href=\"%1\">Rate it</a> – it helps a lot.")
                       .arg(page.toString(QUrl::FullyEncoded).toHtmlEscaped()));
}

} // namespace quorza
