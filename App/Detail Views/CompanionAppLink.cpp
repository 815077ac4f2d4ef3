/*
 * Turns a callsign into a flight link for one of two URL schemes and opens it, falling back to a
 * store page. open() builds both links first, asks the Opener's canOpen about them in order and
 * passes the first accepted one to the Opener's open. Probing and opening go through the Opener
 * passed in, so open() itself starts no process; desktopOpener() is what ties it to xdg-mime and
 * QDesktopServices.
 */
#include "Detail Views/CompanionAppLink.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrlQuery>

#include <vector>

namespace quorza {

namespace {
// A desktop with no handler registered for the scheme answers with nothing.
bool hasSchemeHandler(const QUrl &url) {
    // Answered without starting a process, since a desktop is taken to have a browser.
    if (url.scheme() == QLatin1String("https"))
        return true;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + url.scheme()});
    constexpr int QUERY_TIMEOUT_MS = 2000;
    // Blocks the caller for up to two seconds. The wait also fails when xdg-mime cannot be
    // started, so a desktop without that tool counts as having no handler. After a kill, the
    // second wait lets the process end before QProcess is destroyed.
    if (!query.waitForFinished(QUERY_TIMEOUT_MS)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

std::optional<QUrl> strictURL(const QString &text) {
    QUrl url(text, QUrl::StrictMode);
    // Strict parsing refuses malformed text that Qt's default tolerant mode would try to repair.
    if (!url.isValid())
        return std::nullopt;
    return url;
}
} // namespace

CompanionAppLink::Opener CompanionAppLink::desktopOpener() {
    return {hasSchemeHandler, [](const QUrl &url) {
                return QDesktopServices::openUrl(url);
            }};
}

std::optional<std::pair<QUrl, QUrl>> CompanionAppLink::appURLs(const std::string &callsign) {
    const QString flight = QString::fromStdString(callsign);
    auto app = strictURL(QLatin1String(SCHEME) + QStringLiteral("://?flight=") + flight);
    auto freeApp = strictURL(QLatin1String(FREE_SCHEME) + QStringLiteral("://?flight=") + flight);
    if (!app || !freeApp)
        return std::nullopt;
    return std::pair(*app, *freeApp);
}

QUrl CompanionAppLink::storePageURL() {
    QUrl url(QStringLiteral("https://apps.apple.com/app/id") + QLatin1String(STORE_ID));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("at"), QLatin1String(AFFILIATE_TOKEN));
    query.addQueryItem(QStringLiteral("ct"), QLatin1String(CAMPAIGN));
    query.addQueryItem(QStringLiteral("pt"), QLatin1String(PROVIDER_TOKEN));
    url.setQuery(query);
    return url;
}

std::optional<QUrl> CompanionAppLink::open(const std::optional<std::string> &callsign, const Opener &opener,
                                           Apps apps) {
    if (!callsign || callsign->empty())
        return std::nullopt;
    const auto urls = appURLs(*callsign);
    if (!urls)
        return std::nullopt;
    // Order is preference: the full app wins when both are installed, and with fullOnly the free
    // scheme is never probed.
    std::vector<QUrl> candidates{urls->first};
    if (apps == Apps::fullAndFree)
        candidates.push_back(urls->second);
    for (const QUrl &url : candidates)
        if (opener.canOpen(url)) {
            opener.open(url);
            return url;
        }
    const QUrl store = storePageURL();
    opener.open(store);
    return store;
}

} // namespace quorza
