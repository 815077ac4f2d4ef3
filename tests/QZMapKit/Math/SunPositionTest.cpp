/*
 * Checks the point on Earth directly under the sun, first against a table of expected coordinates
 * and then against rules that need no table. Each test builds a UTC instant, passes it to
 * subsolarPoint with a height, and reads back degrees that are positive to the north and east. The
 * later tests pin a rough range at the equinox, the whole-second resolution and the westward
 * motion.
 */
#include "Math/SunPosition.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qz {
namespace {

using namespace std::chrono;

sys_time<milliseconds> utc(year_month_day date, hours h, minutes m, seconds s, milliseconds ms = {}) {
    return sys_days(date) + h + m + s + ms;
}

TEST(SunPositionTest, SubsolarPoint) {
    struct Case {
        const char *name;
        sys_time<milliseconds> date;
        double lat, lon;
    };
    // At 0:00 UTC a sun exactly on time stands over 180 degrees. In February it runs about 14.2
    // minutes late, which puts it 3.55 degrees further east at 183.55, and that has to wrap to
    // -176.45.
    const Case cases[] = {
        // Equation of time about -7 minutes: the sun culminates a little after 12:00 at Greenwich.
        {"equinox noon", utc(2024y / March / 20, 12h, 0min, 0s), 0.147029, 1.822675},
        {"June solstice", utc(2024y / June / 20, 21h, 0min, 0s), 23.438149, -134.573143},
        {"December solstice", utc(2023y / December / 22, 3h, 30min, 0s), -23.436931, 126.987203},
        {"November, sun early", utc(2024y / November / 3, 12h, 0min, 0s), -15.301202, -4.122059},
        {"September midnight", utc(2024y / September / 22, 0h, 0min, 0s), 0.399143, 178.230031},
        // The true solar time turns negative just after midnight when the sun is late.
        {"February midnight", utc(2024y / February / 11, 0h, 0min, 0s), -14.421906, -176.445472},
        {"February before midnight", utc(2024y / February / 10, 23h, 59min, 59s), -14.421906, -176.441305},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LatLon p = SunPosition::subsolarPoint(c.date, 1234);
        EXPECT_NEAR(p.lat(), c.lat, 1e-5);
        EXPECT_NEAR(p.lon(), c.lon, 1e-5);
        EXPECT_EQ(p.height(), 1234);
        EXPECT_DOUBLE_EQ(p.latRad(), p.lat() * DEG2RAD);
        EXPECT_DOUBLE_EQ(p.scaledHeight(), 1234 * METER_SCALE);
    }
}

TEST(SunPositionTest, NearAnEquinoxAtNoonTheSunIsOverTheGulfOfGuinea) {
    const LatLon p = SunPosition::subsolarPoint(utc(2024y / March / 20, 12h, 0min, 0s), 0);
    EXPECT_NEAR(p.lat(), 0, 0.5);
    EXPECT_NEAR(p.lon(), 0, 3);
}

TEST(SunPositionTest, FractionsOfASecondAreIgnored) {
    const LatLon whole = SunPosition::subsolarPoint(utc(2024y / May / 5, 15h, 20min, 7s), 0);
    // Using the 900 ms would move the point 0.00375 degrees west, and rounding to the nearest
    // second would give 8 s; exact equality rules out both.
    const LatLon fraction = SunPosition::subsolarPoint(utc(2024y / May / 5, 15h, 20min, 7s, 900ms), 0);
    EXPECT_EQ(whole, fraction);
}

TEST(SunPositionTest, TheSunMovesWestwardFifteenDegreesAnHour) {
    const LatLon a = SunPosition::subsolarPoint(utc(2024y / May / 5, 13h, 0min, 0s), 0);
    const LatLon b = SunPosition::subsolarPoint(utc(2024y / May / 5, 14h, 0min, 0s), 0);
    // The declination is the same at both hours, so the shift comes from the Earth's rotation
    // alone: 360 / 24 = 15 degrees.
    EXPECT_EQ(a.lat(), b.lat());
    EXPECT_NEAR(a.lon() - b.lon(), 15, 1e-9);
}

} // namespace
} // namespace qz
