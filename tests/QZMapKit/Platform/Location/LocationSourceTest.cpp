/*
 * Tests the two ways a position can be supplied as text: NMEA sentences and a "latitude,longitude"
 * setting. Single sentences are checked first, then a whole log, in which bad lines are dropped
 * and the rest keep their order. The fixed position is parsed directly and then through
 * UserDefaults, where a missing or unreadable value means there is none.
 */
#include "Platform/Location/FixedLocation.h"
#include "Platform/Location/NMEA.h"
#include "Platform/Net/NetTestSupport.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// One knot is 1852 metres per hour, so this turns knots into metres per second: 22.4 knots is
// about 11.52 m/s.
constexpr double kKnot = 1852.0 / 3600.0;

TEST(NMEATest, SentenceTable) {
    struct Case {
        const char *sentence;
        std::optional<NMEAFix> fix;
    };
    // NMEA packs degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes, or
    // 48.1173, and south and west turn negative. The rows with bad fields carry checksums that
    // match their changed text, so they fail on the field itself. Turning 07 minutes into 67, for
    // instance, moves the checksum from 47 to 41.
    const Case cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
         NMEAFix{48 + 7.038 / 60, 11 + 31.0 / 60, 545.4, {}, {}}},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a", // lower-case checksum
         NMEAFix{48 + 7.038 / 60, 11 + 31.0 / 60, {}, 22.4 * kKnot, 84.4}},
        // Southern and western hemispheres, CRLF, altitude below sea level.
        {"$GNGGA,000000,3352.000,S,15112.000,W,2,08,0.9,-12.5,M,,M,,*55\r\n",
         NMEAFix{-(33 + 52.0 / 60), -(151 + 12.0 / 60), -12.5, {}, {}}},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", {}},    // wrong checksum
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", {}},       // no checksum
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08*77", {}},                         // truncated
        {"$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,*46", {}},    // no fix
        {"$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7D", {}}, // void
        {"$GPGGA,123519,4867.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*41", {}},    // 67 minutes
        {"$GPGGA,123519,9107.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*43", {}},    // 91 degrees
        {"$GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*51", {}},    // hemisphere
        {"$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75", {}}, // other type
        {"garbage", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        const auto fix = NMEA::parseSentence(c.sentence);
        // Stops the test on a mismatch, since the lines below dereference both fixes.
        ASSERT_EQ(fix.has_value(), c.fix.has_value()) << c.sentence;
        if (!fix)
            continue;
        EXPECT_NEAR(fix->latitude, c.fix->latitude, 1e-9) << c.sentence;
        EXPECT_NEAR(fix->longitude, c.fix->longitude, 1e-9) << c.sentence;
        // Checked apart from the value, because value_or(0) below would make a missing altitude
        // equal to sea level.
        EXPECT_EQ(fix->altitude.has_value(), c.fix->altitude.has_value()) << c.sentence;
        EXPECT_NEAR(fix->altitude.value_or(0), c.fix->altitude.value_or(0), 1e-9) << c.sentence;
        EXPECT_NEAR(fix->speed.value_or(0), c.fix->speed.value_or(0), 1e-9) << c.sentence;
        EXPECT_NEAR(fix->course.value_or(0), c.fix->course.value_or(0), 1e-9) << c.sentence;
    }
}

TEST(NMEATest, LogSkipsBadLinesAndKeepsOrder) {
    // Mixes LF and CRLF endings, and the last sentence has no line end but still counts.
    const auto fixes =
        NMEA::parseLog("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
                       "\xff\xfe junk\n"
                       "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
                       "$GPGGA,0000\n"
                       "$GNGGA,000000,3352.000,S,15112.000,W,2,08,0.9,-12.5,M,,M,,*55");
    ASSERT_EQ(fixes.size(), 3u);
    // GGA sentences carry altitude and RMC sentences carry speed, which tells the first two fixes
    // apart although their position is the same.
    EXPECT_TRUE(fixes[0].altitude && !fixes[0].speed);
    EXPECT_TRUE(fixes[1].speed && !fixes[1].altitude);
    EXPECT_LT(fixes[2].latitude, 0);
}

TEST(FixedLocationTest, ParsesAndConfiguresFromTheSettings) {
    EXPECT_EQ(FixedLocation::parse("47.45,8.56"), LatLon(47.45, 8.56));
    EXPECT_EQ(FixedLocation::parse(" -33.9 , 151.2 "), LatLon(-33.9, 151.2));
    // Covers missing parts, a wrong separator, latitude past 90, longitude past 180, a value that
    // is no number and trailing text.
    for (const char *bad :
         {"", "47.45", "47.45;8.56", "91,0", "0,181", "nan,0", "47.45,8.56x", "1e3,0", ",8"})
        EXPECT_EQ(FixedLocation::parse(bad), std::nullopt) << bad;

    test::TemporaryDirectory directory;
    // Declared after the directory, so it is destroyed before the directory that holds its file.
    UserDefaults defaults(directory.path() / "settings.json");
    EXPECT_EQ(FixedLocation::fromDefaults(defaults), std::nullopt) << "off by default";
    defaults.setString("51.47,-0.45", FixedLocation::kDefaultsKey);
    EXPECT_EQ(FixedLocation::fromDefaults(defaults), LatLon(51.47, -0.45));
    // A setting that does not parse gives the same result as no setting, not an error.
    defaults.setString("somewhere", FixedLocation::kDefaultsKey);
    EXPECT_EQ(FixedLocation::fromDefaults(defaults), std::nullopt);
}

} // namespace
} // namespace qz
