/*
 * Runs one table of callsigns against a fake desktop and checks which link gets opened. The two
 * callbacks of the Opener replace the system: the first answers from a set of schemes whether an
 * app takes a link, the second records the link it is told to open.
 */
#include "Detail Views/CompanionAppLink.h"

#include <gtest/gtest.h>

#include <set>

namespace quorza {
namespace {

TEST(CompanionAppLinkTest, OpensTheFirstAppThatTakesTheFlightElseTheStorePage) {
    struct Case {
        std::optional<std::string> callsign;
        std::set<std::string> schemesWithApps;
        std::optional<std::string> opened;
    };
    const std::string store = CompanionAppLink::storePageURL().toString().toStdString();
    const Case cases[] = {
        {"BAW117", {"qzquorza", "qzquorzafree"}, "qzquorza://?flight=BAW117"},
        {"BAW117", {"qzquorzafree"}, "qzquorzafree://?flight=BAW117"},
        {"BAW117", {}, store},
        // No flight to hand over: nothing opens.
        {std::nullopt, {"qzquorza"}, std::nullopt},
        {"", {"qzquorza"}, std::nullopt},
        {"BAW 117", {"qzquorza"}, std::nullopt},
        {"BA%zz", {"qzquorza"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.callsign.value_or("(none)"));
        std::vector<std::string> opened;
        CompanionAppLink::Opener opener{
            [&](const QUrl &url) { return c.schemesWithApps.contains(url.scheme().toStdString()); },
            [&](const QUrl &url) {
                opened.push_back(url.toString().toStdString());
                return true;
            }};
        const auto result = CompanionAppLink::open(c.callsign, opener);
        EXPECT_EQ(result ? std::optional(result->toString().toStdString()) : std::nullopt, c.opened);
        // The returned link and the recorded ones are checked separately: a run that tried the app
        // and then also opened the store page would return one link but record two.
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
    }
    EXPECT_NE(store.find("?at=qz3d-desktop&ct=detail-panel&pt=quorza3d"), std::string::npos) << store;
}

} // namespace
} // namespace quorza
