#include "Math/Color.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qz {
namespace {

const Color RED(1, 0, 0, 1);
const Color GREEN(0, 1, 0, 1);
const Color BLUE(0, 0, 1, 1);

TEST(ColorTest, HslRoundTripKeepsEveryHueSector) {
    // Interpolating a colour with itself goes through both conversions and must give it back.
    const Color colors[] = {
        RED,
        GREEN,
        BLUE,
        {1, 1, 0, 1},
        {0, 1, 1, 1},
        {1, 0, 1, 0.5},
        {1, 0.5, 0, 1},
        {0.2, 0.1, 0.6, 1},
        {0.9, 0.8, 0.85, 1},
        {0.3, 0.3, 0.3, 1},
        {0, 0, 0, 0},
        {1, 1, 1, 1},
        {0.1, 0.7, 0.3, 1},
    };
    for (const Color &c : colors) {
        SCOPED_TRACE(test::describe(c));
        EXPECT_PRED_FORMAT2(test::approx, c.interpolate(c, 0.3), c);
    }
}

TEST(ColorTest, InterpolateBlendsHueSaturationLightnessAndAlpha) {
    // The hue runs linearly from red (0) to blue (2/3): half way is green, not the RGB average.
    EXPECT_PRED_FORMAT2(test::approx, RED.interpolate(BLUE, 0.5), GREEN);
    EXPECT_PRED_FORMAT2(test::approx, BLUE.interpolate(RED, 0.25), Color(0, 1, 1, 1));
    EXPECT_PRED_FORMAT2(test::approx, RED.interpolate(BLUE, 1), BLUE);
    // Magenta (5/6) to red (0) goes back across the wheel instead of the short step over red.
    EXPECT_PRED_FORMAT2(test::approx, Color(1, 0, 1, 1).interpolate(RED, 0.5), Color(0, 1, 0.5, 1));
    // Greys have no saturation: only the lightness moves.
    EXPECT_PRED_FORMAT2(test::approx, Color(0.2, 0.2, 0.2, 0).interpolate(Color(0.6, 0.6, 0.6, 1), 0.5),
                        Color(0.4, 0.4, 0.4, 0.5));
}

TEST(ColorTest, FromMapFindsTheSurroundingStops) {
    const std::vector<std::pair<double, Color>> ramp{{0, RED}, {1, BLUE}};
    const std::vector<std::pair<double, Color>> threeStops{{0, RED}, {10, GREEN}, {20, BLUE}};
    const std::vector<std::pair<double, Color>> oneStop{{5, GREEN}};
    struct Case {
        const char *name;
        const std::vector<std::pair<double, Color>> &ramp;
        double value;
        Color expected;
    };
    const Case cases[] = {
        {"below the first stop", ramp, -1, RED},
        {"above the last stop", ramp, 2, BLUE},
        {"on the first stop", ramp, 0, RED},
        {"on the last stop", ramp, 1, BLUE},
        {"half way", ramp, 0.5, GREEN},
        {"second interval", threeStops, 15, Color(0, 1, 1, 1)},
        {"on a middle stop", threeStops, 10, GREEN},
        {"one stop, below", oneStop, 0, GREEN},
        {"one stop, on it", oneStop, 5, GREEN},
        {"one stop, above", oneStop, 9, GREEN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PRED_FORMAT2(test::approx, Color::fromMap(c.ramp, c.value), c.expected);
    }
    // The 0/0 case at the last stop returns that stop's colour exactly.
    const Color odd(0.123, 0.456, 0.789, 0.5);
    const std::vector<std::pair<double, Color>> oddRamp{{0, RED}, {1, odd}};
    EXPECT_PRED_FORMAT2(test::exact, Color::fromMap(oddRamp, 1), odd);
}

TEST(ColorTest, Simd) {
    EXPECT_EQ(Color(0.5, 0.25, 1, 0).simd(), (Float4{0.5f, 0.25f, 1.0f, 0.0f}));
}

TEST(ColorDeathTest, EmptyRampIsFatal) {
    EXPECT_DEATH(Color::fromMap({}, 0.5), "Fatal error: Color.fromMap needs at least one stop");
}

} // namespace
} // namespace qz
