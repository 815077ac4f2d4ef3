#include "Platform/Net/CachedURLResponse.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace std::chrono_literals;

TEST(CachedURLResponseTest, FreshnessFollowsMaxAgeThenExpires) {
    // 2001-09-09 01:46:40 UTC.
    const auto received = std::chrono::system_clock::from_time_t(1000000000);
    struct Case {
        const char *name;
        HTTPHeaderFields headers;
        std::chrono::seconds age;
        bool fresh;
    };
    const Case cases[] = {
        {"within max-age", {{"Cache-Control", "public, max-age=60"}}, 10s, true},
        {"past max-age", {{"Cache-Control", "max-age=60"}}, 70s, false},
        {"max-age wins over Expires",
         {{"Cache-Control", "max-age=60"}, {"Expires", "Sun, 09 Sep 2001 02:46:40 GMT"}},
         70s,
         false},
        {"Age counts", {{"Cache-Control", "max-age=60"}, {"Age", "55"}}, 10s, false},
        {"no-cache", {{"Cache-Control", "no-cache, max-age=60"}}, 0s, false},
        {"Expires after Date",
         {{"Date", "Sun, 09 Sep 2001 01:46:40 GMT"}, {"Expires", "Sun, 09 Sep 2001 02:46:40 GMT"}},
         3000s,
         true},
        {"Expires passed",
         {{"Date", "Sun, 09 Sep 2001 01:46:40 GMT"}, {"Expires", "Sun, 09 Sep 2001 02:46:40 GMT"}},
         4000s,
         false},
        {"Expires that is no date", {{"Expires", "0"}}, 0s, false},
        {"nothing said", {}, 0s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CachedURLResponse response(
            HTTPURLResponse(URL::fromString("https://a.example/").value(), 200, c.headers), {},
            CachedURLResponse::StoragePolicy::allowed, received);
        EXPECT_EQ(response.isFresh(received + c.age), c.fresh);
    }
}

} // namespace
} // namespace qz
