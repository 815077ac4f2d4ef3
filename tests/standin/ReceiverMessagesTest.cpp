/*
 * Checks how receiver output becomes aircraft data: comma-separated BaseStation lines are parsed
 * into messages, and emitter categories are mapped to model numbers. Both tests run a table of
 * inputs through a static function and name the failing input.
 */
#include "ReceiverMessages.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(ReceiverMessagesTest, BaseStationLinesGiveWhatTheyCarry) {
    struct Case {
        const char *line;
        const char *hex; // null: refused
        std::optional<double> altitude, latitude;
        bool onGround;
    };
    // Altitude is the 12th field, latitude the 15th and the ground flag the 22nd, where -1 means
    // on the ground. A trailing carriage return and a space before a number are tolerated.
    // Unreadable numbers such as "high" leave just that value empty, but a missing or non-hex
    // address, another message type or an empty line refuses the whole line.
    const Case cases[] = {
        {"MSG,3,1,1,4CA2D6,1,2008/11/28,14:53:50.594,2008/11/"
         "28,14:58:51.153,,37000,,,51.45735,-1.02826,,,0,0,0,0\r",
         "4ca2d6", 37000, 51.45735, false},
        {"MSG,2,1,1,400CB6,1,2008/10/13,12:24:32.414,2008/10/"
         "13,12:28:52.074,,0,76.4,258.3,54.05735,-4.38826,,,,,,-1",
         "400cb6", 0, 54.05735, true},
        {"MSG,5,1,1,394A65,1,2010/02/19,17:58:12.644,2010/02/19,17:58:13.368,, 10000,,,,,,,0,,0,0", "394a65",
         10000, std::nullopt, false},
        {"MSG,3,1,1,4CA2D6,1,d,t,d,t,,high,,,north,-1.0", "4ca2d6", std::nullopt, std::nullopt, false},
        {"MSG,3", nullptr, std::nullopt, std::nullopt, false},
        {"MSG,3,1,1,4CA2G6,1", nullptr, std::nullopt, std::nullopt, false},
        {"STA,,5,179,400AE7,10103,2008/11/28,14:58:51.153,2008/11/28,14:58:51.153,RM", nullptr, std::nullopt,
         std::nullopt, false},
        {"", nullptr, std::nullopt, std::nullopt, false},
    };
    for (const auto &c : cases) {
        auto message = ReceiverMessages::parseSBSLine(c.line);
        ASSERT_EQ(message.has_value(), c.hex != nullptr) << c.line;
        if (!message)
            continue;
        EXPECT_EQ(message->hex, c.hex) << c.line;
        // Comparing optionals keeps a reported altitude of 0 apart from no altitude at all.
        EXPECT_EQ(message->altitudeFeet, c.altitude) << c.line;
        EXPECT_EQ(message->latitude, c.latitude) << c.line;
        EXPECT_EQ(message->onGround, c.onGround) << c.line;
    }
}

TEST(ReceiverMessagesTest, EmitterCategoriesPickModelFamilies) {
    // The empty category and A0 give 3, the same as A3, A4 and C1.
    const std::pair<const char *, int> cases[] = {{"A1", 6}, {"A2", 5}, {"A3", 3}, {"A4", 3},
                                                  {"A5", 1}, {"A6", 5}, {"A7", 7}, {"B1", 6},
                                                  {"B6", 6}, {"C1", 3}, {"", 3},   {"A0", 3}};
    for (auto [category, model] : cases)
        EXPECT_EQ(ReceiverMessages::modelForCategory(category), model) << category;
}

} // namespace
} // namespace qz
