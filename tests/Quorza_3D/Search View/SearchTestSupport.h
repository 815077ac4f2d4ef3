#pragma once

#include "Airports/AirportManager.h"
#include "Platform/Bundle.h"
#include "Search View/SearchableFlight.h"

#include "Platform/Dispatch/MainQueue.h"

#include <QApplication>
#include <functional>
#include <memory>
#include <vector>

namespace quorza {

// The one QApplication of the test process (offscreen platform, from the test environment). It is
// never destroyed: destroyed among the exit handlers, after Qt's own statics, it crashes.
inline QApplication &testApplication() {
    static int argc = 1;
    static char name[] = "Quorza3DTests";
    static char *argv[] = {name, nullptr};
    static auto *application = new QApplication(argc, argv);
    return *application;
}

// Runs the Qt events and the main queue until the condition holds or a few seconds have passed; the
// caller checks the condition.
inline void runUntil(const std::function<bool()> &condition) {
    for (int i = 0; i < 500 && !condition(); ++i) {
        QCoreApplication::processEvents();
        qz::MainQueue::shared().waitForWork(std::chrono::milliseconds(10));
        qz::MainQueue::shared().drain();
    }
}

// A catalogue of four airports.
inline std::unique_ptr<AirportManager> sampleAirports() {
    static const qz::Bundle noResources({});
    auto airports = std::make_unique<AirportManager>(noResources);
    airports->loadAirports(R"([
        ["London Heathrow Airport", "London", "United Kingdom", "LHR", "EGLL", "51.4706", "-0.461941", "1", "large_airport", "1"],
        ["John F Kennedy International Airport", "New York", "United States", "JFK", "KJFK", "40.639801", "-73.7789", "1", "large_airport", "1"],
        ["Zürich Airport", "Zürich", "Switzerland", "ZRH", "LSZH", "47.464699", "8.54917", "1", "large_airport", "1"],
        ["Lhasa Gonggar Airport", null, null, "LXA", null, "29.2978", "90.9119", "0", "medium_airport", "1"]
    ])");
    return airports;
}

inline SearchableFlight flight(std::string identifier, std::optional<std::string> flightNumber,
                               std::optional<std::string> callsign, std::optional<std::string> registration,
                               std::optional<std::string> route) {
    return SearchableFlight{std::move(identifier),   std::move(flightNumber), std::move(callsign),
                            std::move(registration), std::move(route),        {}};
}

inline std::vector<SearchableFlight> sampleFlights() {
    return {
        flight("4007f1", "BA117", "BAW117", "G-XLEA", "LHR-JFK"),
        flight("a1b2c3", "AA100", "AAL100", "N123AA", "JFK-LHR"),
        flight("3c6444", "LH400", "DLH400", "D-ABYA", "FRA-JFK"),
        flight("4b1803", std::nullopt, "SWR8", "HB-JNA", std::nullopt),
    };
}

} // namespace quorza
