/*
 * Tests how long a cached HTTP response counts as fresh and how it survives being stored.
 * Freshness is asked for a given moment, so the cases set an age in seconds and need no waiting.
 * The second test takes a response through its stored columns and back, then feeds in damaged
 * headers and extreme times, which must give empty headers and clamped dates instead of failing.
 */
#include "Platform/Net/CachedURLResponse.h"

#include <gtest/gtest.h>
#include <limits>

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
    // A response's age is the time since it was received plus any Age header: 10 s plus 55 is 65,
    // past a max-age of 60. Without max-age the lifetime is Expires minus Date, here 3600 s, so
    // 3000 s is fresh and 4000 s is not. In the case with both headers, Expires alone would still
    // allow 70 s, so the stale result shows that max-age decides. With neither header the response
    // is stale at once.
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
        // Figures beyond the clock's nanoseconds (292 years) neither wrap nor overflow.
        {"max-age of centuries", {{"Cache-Control", "max-age=10000000000"}}, 10s, true},
        {"Expires centuries ahead",
         {{"Date", "Sun, 09 Sep 2001 01:46:40 GMT"}, {"Expires", "Mon, 01 Jan 2400 00:00:00 GMT"}},
         3000s,
         true},
        {"Age of centuries", {{"Cache-Control", "max-age=60"}, {"Age", "10000000000"}}, 10s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CachedURLResponse response(
            HTTPURLResponse(URL::fromString("https://a.example/").value(), 200, c.headers), {},
            CachedURLResponse::StoragePolicy::allowed, received);
        EXPECT_EQ(response.isFresh(received + c.age), c.fresh);
    }
}

// The cache database's columns read back whatever a damaged file holds.
TEST(CachedURLResponseTest, StoredColumnsReadBackAndSurviveDamage) {
    const URL url = URL::fromString("https://a.example/t").value();
    CachedURLResponse stored(HTTPURLResponse(url, 200, {{"Cache-Control", "max-age=60"}, {"ETag", "\"x\""}}),
                             {1, 2}, CachedURLResponse::StoragePolicy::allowed,
                             std::chrono::system_clock::from_time_t(1000000000));
    // The date goes through a count of milliseconds; it comes back exactly because the time
    // received is a whole second.
    auto read = CachedURLResponse::fromStored(url, 200, stored.storedHeaderFields(), {1, 2},
                                              stored.receivedMilliseconds());
    EXPECT_EQ(read.response.allHeaderFields().fields(), stored.response.allHeaderFields().fields());
    EXPECT_EQ(read.date, stored.date);

    // Empty text, cut-off JSON, an array whose entries are not pairs of strings, and an object in
    // place of an array. Each gives no headers, but still a response.
    for (const char *headers : {"", "{", "[1, [\"a\"], [\"a\", 2]]", "{\"a\": \"b\"}"})
        EXPECT_TRUE(
            CachedURLResponse::fromStored(url, 200, headers, {}, 0).response.allHeaderFields().empty())
            << headers;
    // Times beyond the clock's range read as its ends.
    const auto latest =
        CachedURLResponse::fromStored(url, 200, "", {}, std::numeric_limits<std::int64_t>::max());
    const auto earliest =
        CachedURLResponse::fromStored(url, 200, "", {}, std::numeric_limits<std::int64_t>::min());
    // Turning such millisecond counts into nanoseconds without a clamp would overflow and could
    // land on the wrong side of these dates.
    EXPECT_GT(latest.date, stored.date);
    EXPECT_LT(earliest.date, std::chrono::system_clock::from_time_t(0));
}

} // namespace
} // namespace qz
