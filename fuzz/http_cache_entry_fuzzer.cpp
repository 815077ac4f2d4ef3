// Entries of the HTTP cache's database, which a damaged file may fill with anything: the stored
// time (first 8 bytes) and header fields (the rest) read back, and the freshness rules run on them.
#include "Platform/Net/CachedURLResponse.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::int64_t received = 0;
    if (size >= sizeof received) {
        std::memcpy(&received, data, sizeof received);
        data += sizeof received;
        size -= sizeof received;
    }
    static const auto url = qz::URL::fromString("https://tiles.example/1/2/3.jpg").value();
    auto entry = qz::CachedURLResponse::fromStored(
        url, 200, std::string_view(reinterpret_cast<const char *>(data), size), {}, received);
    (void)entry.isFresh(std::chrono::system_clock::from_time_t(1700000000));
    (void)entry.isFresh(std::chrono::system_clock::time_point::max());
    (void)entry.cost();
    // Whatever was read is stored again as it came.
    auto again = qz::CachedURLResponse::fromStored(url, 200, entry.storedHeaderFields(), {},
                                                   entry.receivedMilliseconds());
    if (again.response.allHeaderFields().fields() != entry.response.allHeaderFields().fields())
        __builtin_trap();
    return 0;
}
