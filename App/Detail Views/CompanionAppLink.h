#pragma once

#include <QUrl>
#include <functional>
#include <optional>
#include <string>

namespace quorza {

// Hands a flight over to the companion 2D flight-tracking app through its URL schemes, or opens
// its store page when no app on this desktop takes either scheme.
class CompanionAppLink {
public:
    static constexpr const char *SCHEME = "qzquorza";
    static constexpr const char *FREE_SCHEME = "qzquorzafree";
    // The companion app's store page and its referral values.
    static constexpr const char *STORE_ID = "6470012345";
    static constexpr const char *AFFILIATE_TOKEN = "qz3d-desktop";
    static constexpr const char *CAMPAIGN = "detail-panel";
    static constexpr const char *PROVIDER_TOKEN = "quorza3d";

    struct Opener {
        // Whether some program on this desktop takes the URL's scheme.
        std::function<bool(const QUrl &)> canOpen;
        // False when the URL could not be handed over.
        std::function<bool(const QUrl &)> open;
    };

    // The desktop's URL handlers (xdg-mime for schemes, QDesktopServices to open).
    static Opener desktopOpener();

    // "qzquorza://?flight=<callsign>" and the same with "qzquorzafree"; none when the callsign
    // does not make a valid URL.
    static std::optional<std::pair<QUrl, QUrl>> appURLs(const std::string &callsign);
    static QUrl storePageURL();

    // Which of the companion apps a link may open.
    enum class Apps { fullAndFree, fullOnly };

    // What showing the flight in the companion app opens for `callsign`: the first app URL a
    // program takes, else the store page; none (and nothing opened) without a usable callsign.
    static std::optional<QUrl> open(const std::optional<std::string> &callsign, const Opener &opener,
                                    Apps apps = Apps::fullAndFree);
};

} // namespace quorza
