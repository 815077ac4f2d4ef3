// The detail panel's refresh, which runs on the main thread whenever the selected aircraft's
// metadata arrives, and the tracking camera's per-frame placement.

#include "Airports/AirportManager.h"
#include "Camera/MapCamera.h"
#include "Detail Views/PlaneDetailContent.h"
#include "Detail Views/PlaneDetailViewController.h"
#include "Map.h"
#include "NetworkManager.h"
#include "Platform/Bundle.h"
#include "Platform/UserDefaults.h"
#include "Renderer/Model/Marker.h"
#include "SettingsManager.h"
#include "TrackballControls.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

// A fixed flight, so that runs compare. Its times are in seconds: arrival is scheduled 1797265200
// - 1797235200 = 30000 after departure, or 8 h 20 min, and estimated 1200 later, or 20 min late.
// The offsets put departure one hour ahead of UTC and arrival five hours behind.
quorza::PlaneDetails departingFlight() {
    return {.flightNo = "LH400",
            .registration = "D-AIXA",
            .callsign = "DLH400",
            .airlineICAO = "DLH",
            .speed = 475,
            .altitude = 36000,
            .heading = 295,
            .coordinate = qz::LatLon(55, -30, 11000),
            .metadata = nlohmann::json{{"aircraftName", "Airbus A350-900"},
                                       {"airline", {{"name", "Lufthansa"}}},
                                       {"statusData",
                                        {{"depSchdUTC", 1797235200},
                                         {"arrSchdUTC", 1797265200},
                                         {"arrEstUTC", 1797266400},
                                         {"depOffset", 3600},
                                         {"arrOffset", -18000},
                                         {"departureApt", "FRA"},
                                         {"arrivalApt", "JFK"}}}},
            .hasHadInitialMetadataUpdate = true};
}

// Loaded on the first call and kept for the rest of the process, so both panel benchmarks share
// one catalogue and the reference stays valid between them.
quorza::AirportManager &catalogue() {
    static auto airports = [] {
        auto manager = std::make_unique<quorza::AirportManager>(qz::Bundle::main());
        manager->loadAirports();
        return manager;
    }();
    return *airports;
}

void BM_PlaneDetailContent(benchmark::State &state) {
    const auto details = departingFlight();
    // A fixed offset of zero seconds from UTC, so the formatted times do not depend on the
    // machine's own zone.
    const QTimeZone zone(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(quorza::PlaneDetailContent::make(
            details, catalogue(), quorza::SpeedUnit::kmh, quorza::AltitudeUnit::meters, zone));
}
BENCHMARK(BM_PlaneDetailContent);

// The whole refresh of the panel's views, as the main screen calls it.
void BM_PlaneDetailRefresh(benchmark::State &state) {
    // Has to come before the application object is constructed, since Qt picks its platform plugin
    // then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, and it is
    // never deleted here, so these must be static.
    static int argc = 1;
    static char name[] = "qz-app-bench";
    static char *argv[] = {name, nullptr};
    // Never destroyed: among the exit handlers, after Qt's own statics, it would crash.
    if (!QApplication::instance())
        new QApplication(argc, argv);
    const auto home = std::filesystem::temp_directory_path() / "qz-app-bench-panel";
    // Settings and network are declared before the panel that is handed them, so they are
    // destroyed after it.
    auto defaults = std::make_shared<qz::UserDefaults>(home / "settings.json");
    quorza::SettingsManager settings(nullptr);
    quorza::NetworkManager network(defaults, std::nullopt);
    quorza::PlaneDetailViewController panel(departingFlight(), {catalogue(), settings, network, {}});
    panel.resize(440, panel.sizeHint().height());
    panel.show();
    auto details = departingFlight();
    for (auto _ : state) {
        // A new speed each time, 476 on the first pass, gives the refresh a changed value to show.
        // The dereference relies on departingFlight() having set a speed.
        details.speed = *details.speed + 1;
        panel.updateStaticValues(details);
        // Updating widgets only posts layout and paint events; handling them here puts that work
        // inside the timing.
        QApplication::processEvents();
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_PlaneDetailRefresh)->Unit(benchmark::kMicrosecond);

// The controls drive this free-standing camera, not the map's own; the map is there because a
// Marker needs one.
void BM_TrackballUpdate(benchmark::State &state) {
    qz::MapCamera camera(nullptr, 1280, 800);
    camera.setEye({0, 0, 2 * qz::EARTH_RADIUS});
    qz::Map map({}, 1280, 800);
    auto marker = std::make_shared<qz::Marker>(map, qz::ModelSet(), "3c6444", qz::LatLon(50, 8, 11000));
    // Replaces the place given by the LatLon: the marker now lies on the z axis, between the globe
    // and the camera at twice the Earth's radius. The bounding sphere is set to the same centre to
    // match.
    marker->transform()->setPos({0, 0, qz::EARTH_RADIUS + 9});
    marker->setBoundingSphere({{0, 0, qz::EARTH_RADIUS + 9}, 0.05});
    quorza::TrackballControls controls(camera, [] { return qz::Vector2(1280, 800); });
    controls.marker = marker;
    for (auto _ : state) {
        // Set afresh in each pass, so every update has a rotation to apply whatever the previous
        // one left in sphericalDelta.
        controls.sphericalDelta.theta = 0.01;
        controls.update();
        benchmark::DoNotOptimize(camera.modelMatrix());
    }
}
BENCHMARK(BM_TrackballUpdate);

} // namespace
