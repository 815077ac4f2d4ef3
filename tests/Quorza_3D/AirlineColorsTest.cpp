/*
 * Checks the two steps from a callsign to a tint: cutting the airline code out of the callsign,
 * and looking a code up in a table read from JSON.
 */
#include "AirlineColors.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

TEST(AirlineColorsTest, TheAirlineCodeIsTheCallsignsFirstRunOfThreeLetters) {
    struct Case {
        const char *callsign;
        std::optional<std::string> code;
    };
    // Digits and bytes outside ASCII break a run, so "1AB2CDE" skips the two letters AB and gives
    // CDE. Case is kept as it came. The last literal is split because \xff would otherwise take
    // the A and B as further hex digits.
    const Case cases[] = {
        {"BAW123", "BAW"},
        {"dlh4AB", "dlh"},
        {"ABCD12", "ABC"},
        {"N123AB", std::nullopt},
        {"", std::nullopt},
        {"1AB2CDE", "CDE"},
        {"É\xff"
         "AB",
         std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AirlineColors::airlineCode(c.callsign), c.code) << c.callsign;
}

TEST(AirlineColorsTest, ReadsTheTableAndPassesOverEntriesItCannotUse) {
    const AirlineColors colors = AirlineColors::parse(
        R"({"BAW": [255, 0, 51, 7], "SHORT": [1, 2], "TEXT": ["1", 2, 3], "HIGH": [300, -5, 0],
            "NONE": null, "DLH": [0, 0, 255]})");
    // BAW, HIGH and DLH remain.
    EXPECT_EQ(colors.size(), 3u);
    // Channels are divided by 255, so 51 becomes 0.2, and the fourth number is ignored.
    EXPECT_EQ(colors.tint("BAW"), qz::Vector3(1, 0, 0.2));
    // Values out of range are clamped: 300 to 1 and -5 to 0.
    EXPECT_EQ(colors.tint("HIGH"), qz::Vector3(1, 0, 0));
    EXPECT_FALSE(colors.tint("SHORT"));
    EXPECT_FALSE(colors.tint("TEXT"));
    EXPECT_FALSE(colors.tint("XXX"));
}

TEST(AirlineColorsTest, TextThatIsNoObjectGivesAnEmptyTable) {
    for (const char *text : {"", "[1, 2, 3]", "{\"BAW\": [1, 2, 3]", "null", "\"BAW\""})
        EXPECT_EQ(AirlineColors::parse(text).size(), 0u) << text;
}

} // namespace
} // namespace quorza
