/*
 * Sets up crash reporting and analytics at launch, then tells the user about earlier crashes on
 * the log and in the window.
 */
#include "Platform/LaunchServices.h"

#include "Platform/Analytics.h"
#include "Platform/CrashReporter.h"
#include "Platform/UserDefaults.h"

#include <QMainWindow>
#include <QStatusBar>

namespace quorza {

namespace {
// The status bar goes again once its message has timed out.
constexpr int CRASH_NOTICE_MS = 20000;
} // namespace

std::vector<std::filesystem::path> LaunchServices::start(const qz::UserDefaults &defaults,
                                                         std::ostream &log) {
    const auto directory = CrashReporter::defaultDirectory();
    std::string message;
    // A failure here is only logged: the launch goes on, and reports left by earlier runs are
    // still looked for.
    if (!CrashReporter::start(directory, QZ_VERSION, message))
        log << "quorza3d: " << message << "\n";
    auto reports = CrashReporter::takeNewReports(directory);
    for (const auto &report : reports)
        log << "quorza3d: an earlier run crashed; its report is " << report.string() << "\n";

    // Comes before the first use of shared(), so that the launch event is tracked under the user's
    // choice.
    Analytics::start(defaults.boolForKey(Analytics::SETTINGS_KEY));
    Analytics::shared().track("launch", {{"version", QZ_VERSION}, {"earlierCrashes", reports.size()}});
    return reports;
}

void LaunchServices::announceCrashes(QMainWindow &window, const std::vector<std::filesystem::path> &reports) {
    if (reports.empty())
        return;
    QStatusBar *bar = window.statusBar();
    // Connected before the message is shown. Qt sends an empty text when the 20 seconds are up,
    // and that hides the bar.
    QObject::connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString &text) {
        if (text.isEmpty())
            bar->hide();
    });
    // Reports are sorted by time, so the last is the newest; the text names its directory, not the
    // file.
    bar->showMessage(QObject::tr("Quorza 3D quit unexpectedly last time. The report is in %1")
                         .arg(QString::fromStdString(reports.back().parent_path().string())),
                     CRASH_NOTICE_MS);
}

} // namespace quorza
