#include "FlightDataService.h"
#include "StandinConfig.h"

#if QZ_BENCH_APP
#include "FlightDataDecoder.h"
#endif

#include <benchmark/benchmark.h>

namespace qz {
namespace {

constexpr double START = 1797200000;

StandinRequest positionsRequest() {
    return *StandinRequest::fromTarget("GET", "/api.php?r=positions");
}

// The stand-in's full positions reply for the default 20,000 aircraft, a minute of simulated time
// apart as full polls are, so that some flights land and others take off between replies.
void BM_StandinPositionsReply(benchmark::State &state) {
    static double clock = START;
    StandinConfig config;
    config.flightData.clock = [] {
        return clock;
    };
    FlightDataService service(config);
    if (!service.source()) {
        state.SkipWithError("no airport or airline list: run scripts/fetch-data.sh");
        return;
    }
    const StandinRequest request = positionsRequest();
    service.respond(request);
    std::size_t bytes = 0;
    for (auto _ : state) {
        clock += 60;
        bytes = service.respond(request).body.size();
    }
    state.counters["MB/reply"] = double(bytes) / 1e6;
}
BENCHMARK(BM_StandinPositionsReply)->Unit(benchmark::kMillisecond);

#if QZ_BENCH_APP
// The client's side of the same reply: parsing it off the main thread.
void BM_ClientPositionsParse(benchmark::State &state) {
    StandinConfig config;
    config.flightData.clock = [] {
        return START;
    };
    FlightDataService service(config);
    if (!service.source()) {
        state.SkipWithError("no airport or airline list: run scripts/fetch-data.sh");
        return;
    }
    const std::string body = service.respond(positionsRequest()).body;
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
