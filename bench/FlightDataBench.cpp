#include "FlightDataService.h"
#include "StandinConfig.h"

#if QZ_BENCH_APP
#include "FlightDataDecoder.h"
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
#endif

} // namespace
} // namespace qz
