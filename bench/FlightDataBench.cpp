#include "FlightDataService.h"
#include "StandinConfig.h"

#if QZ_BENCH_APP
#include "FlightDataDecoder.h"
#include "Map.h"
#include "NetworkManager.h"
#include "PlaneManager.h"
#include "PlaneMarker.h"
#include "Platform/Bundle.h"
#include "Platform/MapSnapshotter.h"
#include "Platform/Net/HTTPURLResponse.h"
#include "Platform/UserDefaults.h"
#include "Renderer/Model/MarkerManager.h"

#include <filesystem>
#endif

#include <benchmark/benchmark.h>
#include <memory>

namespace qz {
namespace {

constexpr double START = 1797200000;

StandinRequest positionsRequest() {
    return *StandinRequest::fromTarget("GET", "/api.php?r=positions");
}

// The service over the simulated world traffic, its clock read from `clock`; null (with the
// benchmark skipped) when the airport and airline lists are missing.
std::unique_ptr<FlightDataService> worldService(benchmark::State &state, const double &clock) {
    StandinConfig config;
    config.flightData.clock = [&clock] {
        return clock;
    };
    auto service = std::make_unique<FlightDataService>(config);
    if (service->source())
        return service;
    state.SkipWithError("no airport or airline list: run scripts/fetch-data.sh");
    return nullptr;
}

// The stand-in's full positions reply for the default 20,000 aircraft, a minute of simulated time
// apart as full polls are, so that some flights land and others take off between replies.
void BM_StandinPositionsReply(benchmark::State &state) {
    double clock = START;
    auto service = worldService(state, clock);
    if (!service)
        return;
    const StandinRequest request = positionsRequest();
    service->respond(request);
    std::size_t bytes = 0;
    for (auto _ : state) {
        clock += 60;
        bytes = service->respond(request).body.size();
    }
    state.counters["MB/reply"] = double(bytes) / 1e6;
}
BENCHMARK(BM_StandinPositionsReply)->Unit(benchmark::kMillisecond);

#if QZ_BENCH_APP
// The client's side of the same reply: parsing it off the main thread.
void BM_ClientPositionsParse(benchmark::State &state) {
    const double clock = START;
    auto service = worldService(state, clock);
    if (!service)
        return;
    const std::string body = service->respond(positionsRequest()).body;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(body.data()),
                                              body.size());
    std::size_t records = 0;
    for (auto _ : state)
        records = quorza::FlightDataDecoder::positions(bytes)->size();
    state.counters["aircraft"] = double(records);
}
BENCHMARK(BM_ClientPositionsParse)->Unit(benchmark::kMillisecond);

// The plane manager over a headless map (markers without models: the drawing is not measured
// here) and the world's positions replies a minute apart, read and prepared as the session's queue
// does.
class TrafficBench {
public:
    explicit TrafficBench(benchmark::State &state) {
        service_ = worldService(state, clock_);
        std::string error;
        if (service_ && !(snapshotter_ = MapSnapshotter::create(256, 256, error)))
            state.SkipWithError(error.c_str());
        if (!snapshotter_)
            return;
        manager_ = quorza::PlaneManager::create(map(), network_, "http://127.0.0.1:9/api.php", {},
                                                quorza::AirlineColors::load(Bundle::main()));
        // The server clock of the simulated replies, so that frames dead-reckon from their fixes.
        network_.screen(std::nullopt,
                        HTTPURLResponse(*URL::fromString("http://127.0.0.1:9/api.php"), 200,
                                        {{quorza::NetworkManager::SERVER_TIME_HEADER,
                                          std::to_string(std::int64_t(START))}}),
                        false);
    }
    ~TrafficBench() {
        manager_.reset();
        std::filesystem::remove(defaultsFile_);
    }
    explicit operator bool() const { return bool(manager_); }

    Map &map() { return snapshotter_->map(); }
    MapSnapshotter &snapshotter() { return *snapshotter_; }
    quorza::PlaneManager &manager() { return *manager_; }

    // The full reply `seconds` after the start, ready for the main thread.
    quorza::PlaneManager::PreparedPositions reply(double seconds) {
        clock_ = START + seconds;
        const std::string body = service_->respond(positionsRequest()).body;
        auto records = quorza::FlightDataDecoder::positions(
            std::span(reinterpret_cast<const std::uint8_t *>(body.data()), body.size()));
        return quorza::PlaneManager::prepare(std::move(*records), false, clock_, *map().projection());
    }

private:
    double clock_ = START;
    std::unique_ptr<FlightDataService> service_;
    std::unique_ptr<MapSnapshotter> snapshotter_;
    std::filesystem::path defaultsFile_ =
        std::filesystem::temp_directory_path() / ("qz-bench-" + std::to_string(::getpid()) + ".json");
    quorza::NetworkManager network_{std::make_shared<UserDefaults>(defaultsFile_), std::nullopt};
    std::shared_ptr<quorza::PlaneManager> manager_;
};

// Off the main thread: dead-reckoning every fix of a full reply ahead of applying it.
void BM_ClientPositionsPrepare(benchmark::State &state) {
    TrafficBench bench(state);
    if (!bench)
        return;
    const std::string body = [&] {
        double clock = START;
        return worldService(state, clock)->respond(positionsRequest()).body;
    }();
    const auto records = *quorza::FlightDataDecoder::positions(
        std::span(reinterpret_cast<const std::uint8_t *>(body.data()), body.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            quorza::PlaneManager::prepare(records, false, START, *bench.map().projection()).records.size());
    state.counters["aircraft"] = double(records.size());
}
BENCHMARK(BM_ClientPositionsPrepare)->Unit(benchmark::kMillisecond);

// On the main thread: a full reply applied to the 20,000 markers of the reply a minute before
// (updated, and the few that landed or took off in between removed or created).
void BM_ClientPositionsApply(benchmark::State &state) {
    TrafficBench bench(state);
    if (!bench)
        return;
    bench.manager().apply(bench.reply(0));
    const auto next = bench.reply(60);
    for (auto _ : state) {
        state.PauseTiming();
        auto positions = next;
        state.ResumeTiming();
        bench.manager().apply(std::move(positions));
    }
    state.counters["markers"] = double(bench.manager().markers().size());
}
BENCHMARK(BM_ClientPositionsApply)->Unit(benchmark::kMillisecond);

// The first full reply: every marker created.
void BM_ClientPositionsFirstApply(benchmark::State &state) {
    TrafficBench bench(state);
    if (!bench)
        return;
    const auto first = bench.reply(0);
    const auto empty = quorza::PlaneManager::PreparedPositions{false, {}};
    for (auto _ : state) {
        state.PauseTiming();
        bench.manager().apply(empty);
        auto positions = first;
        state.ResumeTiming();
        bench.manager().apply(std::move(positions));
    }
}
BENCHMARK(BM_ClientPositionsFirstApply)->Unit(benchmark::kMillisecond);

// Dead reckoning: every one of 20,000 markers moved in one frame (the engine moves only the
// nearby ones, each at its camera-dependent interval), and the nearby ones at 30 km over Europe.
void BM_PlaneMarkersDeadReckoning(benchmark::State &state) {
    TrafficBench bench(state);
    if (!bench)
        return;
    bench.manager().apply(bench.reply(0));
    const bool nearbyOnly = state.range(0);
    if (nearbyOnly)
        bench.snapshotter().setCamera({LatLon(50.03, 8.57), 30000 * METER_SCALE});
    bench.snapshotter().snapshot(2);
    std::vector<std::shared_ptr<quorza::PlaneMarker>> markers;
    for (const auto &marker : bench.map().markerManager().nearbyMarkers())
        markers.push_back(std::static_pointer_cast<quorza::PlaneMarker>(marker));
    if (!nearbyOnly) {
        markers.clear();
        for (const auto &[identifier, marker] : bench.manager().markers())
            markers.push_back(marker);
    }
    for (auto _ : state)
        for (const auto &marker : markers)
            benchmark::DoNotOptimize(marker->update(true));
    state.counters["markers"] = double(markers.size());
}
BENCHMARK(BM_PlaneMarkersDeadReckoning)->Arg(0)->Arg(1)->ArgName("nearbyOnly")->Unit(benchmark::kMillisecond);
#endif

} // namespace
} // namespace qz
