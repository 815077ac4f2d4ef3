// The offline geocoder over the program's places file: reading and indexing it at start, and one
// forward and one reverse lookup (a query must stay well inside a keystroke's time).

#include "Platform/Bundle.h"
#include "Platform/Location/PlaceDatabase.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string placesFile(benchmark::State &state) {
    const auto url = qz::Bundle::main().url("places", "bin");
    std::ifstream file(url.value_or(""), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        state.SkipWithError("no places.bin beside the program");
    return bytes;
}

void BM_PlaceDatabaseLoad(benchmark::State &state) {
    const auto url = qz::Bundle::main().url("places", "bin");
    if (!url)
        state.SkipWithError("no places.bin beside the program");
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::PlaceDatabase::load(url.value_or("")));
}
BENCHMARK(BM_PlaceDatabaseLoad)->Unit(benchmark::kMillisecond);

void BM_ForwardGeocode(benchmark::State &state) {
    const auto places = qz::PlaceDatabase::read(placesFile(state));
    if (!places)
        return;
    // A short prefix has the most candidates to rank; a full name the fewest.
    const char *const terms[] = {"san", "zürich", "sao paulo", "new york, united"};
    for (auto _ : state)
        for (const char *term : terms)
            benchmark::DoNotOptimize(places->forwardGeocode(term));
    state.SetItemsProcessed(state.iterations() * std::size(terms));
}
BENCHMARK(BM_ForwardGeocode)->Unit(benchmark::kMicrosecond);

void BM_ReverseGeocode(benchmark::State &state) {
    const auto places = qz::PlaceDatabase::read(placesFile(state));
    if (!places)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(places->reverseGeocode(qz::LatLon(46.8, 8.2)));
}
BENCHMARK(BM_ReverseGeocode)->Unit(benchmark::kMicrosecond);

} // namespace
