/*
 * Looks up UTC offsets in seconds by zone name, comparing winter and summer values, and checks
 * that unusable names and contents give an empty result. The second test reads a zone file from
 * the system database, so one has to be installed.
 */
#include "TimeZoneFile.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(TimeZoneFileTest, OffsetsFollowTheSystemDatabaseThroughDaylightSaving) {
    struct Case {
        const char *zone;
        double time;
        std::int32_t offset;
    };
    const Case cases[] = {
        {"Europe/London", 1797200000, 0},                                                  // December 2026
        {"Europe/London", 1784000000, 3600},                                               // July 2026
        {"America/New_York", 1797200000, -18000},                                          // winter
        {"America/New_York", 1784000000, -14400},                                          // summer
        {"Asia/Kolkata", 1797200000, 19800},      {"Australia/Sydney", 1797200000, 39600}, // southern summer
        {"Europe/Berlin", 2200000000, 3600}, // past the last listed change: the last rule holds
    };
    for (const auto &c : cases) {
        auto zone = TimeZoneFile::named(c.zone);
        ASSERT_TRUE(zone) << c.zone;
        EXPECT_EQ(zone->offsetAt(c.time), c.offset) << c.zone << " at " << c.time;
    }
    // Empty, climbing, absolute and unknown names must all give no zone.
    for (const char *bad : {"", "../../etc/passwd", "/etc/passwd", "Nowhere/Atlantis"})
        EXPECT_FALSE(TimeZoneFile::named(bad)) << bad;
}

TEST(TimeZoneFileTest, BrokenFilesAreRefused) {
    auto good = TimeZoneFile::load("/usr/share/zoneinfo/Europe/Paris");
    ASSERT_TRUE(good);
    std::vector<std::uint8_t> truncated(64, 0);
    // Magic and version are right, but all counts are zero, and the 20 bytes after the 44-byte
    // header are too few for the second header that version 2 requires.
    std::copy_n("TZif2", 5, truncated.begin());
    EXPECT_FALSE(TimeZoneFile::parse(truncated));
    EXPECT_FALSE(TimeZoneFile::parse({}));
}

} // namespace
} // namespace qz
