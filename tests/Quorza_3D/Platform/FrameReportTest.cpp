#include "Platform/FrameReport.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

TEST(FrameReportTest, QuantilesByNearestRank) {
    struct Case {
        std::vector<double> values;
        double share;
        double expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0},
        {{40}, 0.5, 40},
        {{90, 10, 50}, 0.5, 50},
        // An even count takes the lower middle: a frame time that was measured.
        {{4, 1, 3, 2}, 0.5, 2},
        {{5, 1, 4, 2, 3, 6, 7, 8, 9, 10}, 0.9, 9},
        {{3, 1, 2}, 1, 3},
        {{3, 1, 2}, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(FrameReport::quantile(c.values, c.share), c.expected)
            << c.values.size() << " " << c.share;
}

} // namespace
} // namespace quorza
