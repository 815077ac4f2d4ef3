#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace quorza {

// The one QApplication of the test process, made on first use (widgets need one). Kept to the
// end of the process: other tests' widgets may still refer to it.
inline void ensureQtApplication() {
    static int argc = 1;
    static char name[] = "Quorza3DTests";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Runs the event loop until `sender` emits `signal`, or until a generous limit so that a broken
// build fails instead of hanging. True when the signal came.
template <typename Sender, typename Signal>
bool waitForSignal(Sender *sender, Signal signal) {
    constexpr int LIMIT_MS = 30000;
    QEventLoop loop;
    bool arrived = false;
    QObject::connect(sender, signal, &loop, [&] {
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(LIMIT_MS, &loop, &QEventLoop::quit);
    loop.exec();
    return arrived;
}

} // namespace quorza
