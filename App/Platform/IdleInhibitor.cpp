/*
 * Asks the desktop's screen saver service to hold off and keeps the cookie it returns, which the
 * destructor hands back to lift the request.
 */
#include "Platform/IdleInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <memory>

namespace quorza {

namespace {
constexpr const char *SERVICE = "org.freedesktop.ScreenSaver";
constexpr const char *PATH = "/org/freedesktop/ScreenSaver";
// A missing service must not hold up the screen.
constexpr int CALL_TIMEOUT_MS = 500;

// Null when there is no session bus or no such service, which both callers treat as nothing to do.
std::unique_ptr<QDBusInterface> screenSaver() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    auto interface = std::make_unique<QDBusInterface>(SERVICE, PATH, SERVICE, bus);
    if (!interface->isValid())
        return nullptr;
    interface->setTimeout(CALL_TIMEOUT_MS);
    return interface;
}
} // namespace

IdleInhibitor::IdleInhibitor(const QString &reason) {
    auto service = screenSaver();
    if (!service)
        return;
    const QDBusReply<unsigned> reply =
        service->call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(), reason);
    // An error or timeout leaves the cookie unset, so the destructor makes no call; being
    // optional, it can also hold a cookie of 0.
    if (reply.isValid())
        cookie_ = reply.value();
}

IdleInhibitor::~IdleInhibitor() {
    if (!cookie_)
        return;
    if (auto service = screenSaver())
        service->call(QStringLiteral("UnInhibit"), *cookie_);
}

} // namespace quorza
