/*
 * Runs made-up flight paths through the smoother and compares the heights with values worked out
 * by hand, then checks that the other fields come through untouched. One helper turns a list of
 * heights into points and another turns points back into heights, so the cases need to state only
 * numbers.
 */
#include "FlightPathSmoother.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorza {
namespace {

// Latitude, longitude, speed and time all shift with the index, so points that were swapped or
// mixed up would show. Heights are metres and the altitude is the same height in feet.
std::vector<FlightPathPoint> path(const std::vector<double> &heights) {
    std::vector<FlightPathPoint> points;
    for (std::size_t i = 0; i < heights.size(); ++i)
        points.push_back({qz::LatLon(10 + double(i), 20 - double(i), heights[i]), heights[i] / 0.3048,
                          400 + double(i), 90, -500, 1000 - double(i)});
    return points;
}

std::vector<double> heights(const std::vector<FlightPathPoint> &points) {
    std::vector<double> result;
    for (const auto &point : points)
        result.push_back(point.coordinate.height());
    return result;
}

TEST(FlightPathSmootherTest, SmoothsHeightsAsExpected) {
    struct Case {
        const char *name;
        std::vector<double> in, out;
    };
    // In the ramp, point 0 becomes (0 + 50 + 100 + 150) / 4 = 75. At point 11 the window passes
    // the end and counts the last point twice: (900 + 1000 + 1000) / 3. The last point is not
    // averaged, so it isn't clamped either and keeps its -100.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one point", {1234}, {1234}},
        {"flat", {900, 900, 900, 900, 900, 900}, {900, 900, 900, 900, 900, 900}},
        {"a lone spike goes before the median",
         {1000, 5000, 1000, 1000, 1000},
         {1000, 1000, 1000, 1000, 1000}},
        {"a lone dip likewise", {1000, 1000, 200, 1000, 1000}, {1000, 1000, 1000, 1000, 1000}},
        // Pass 1 turns the ramp into 0 50 100 150 200 300 ... 1000 (a median lagging two points);
        // pass 2 averages four ahead for i < n - 11, three ahead after, and leaves the last alone.
        {"window of four, then three, last point kept",
         {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200},
         {75, 125, 150, 650.0 / 3, 300, 400, 500, 600, 700, 800, 900, 2900.0 / 3, 1000}},
        {"negative averages are clamped", {-100, -100, -100}, {0, 0, -100}},
    };
    for (const auto &c : cases) {
        auto out = heights(FlightPathSmoother::smooth(path(c.in)));
        ASSERT_EQ(out.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-9) << c.name << " point " << i;
    }
}

TEST(FlightPathSmootherTest, ChangesHeightsOnly) {
    auto in = path({1000, 5000, 1000, 3000, 2000, 2500});
    auto out = FlightPathSmoother::smooth(in);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i].coordinate.lat(), in[i].coordinate.lat());
        EXPECT_EQ(out[i].coordinate.lon(), in[i].coordinate.lon());
        EXPECT_EQ(out[i].speed, in[i].speed);
        EXPECT_EQ(out[i].heading, in[i].heading);
        EXPECT_EQ(out[i].vertRate, in[i].vertRate);
        EXPECT_EQ(out[i].ts, in[i].ts);
        // path() divides by 0.3048, which for 1000 m differs from 3280.84 by about 0.0001, so
        // altitude has to be rewritten even where the height stays the same.
        EXPECT_NEAR(*out[i].altitude, out[i].coordinate.height() * 3.28084, 1e-9);
    }
}

} // namespace
} // namespace quorza
