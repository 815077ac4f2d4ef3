/*
 * Checks which view a surface direction selects and where a point lands in the texture, which
 * holds the four views in quarters.
 */
#include "ImposterBaker.h"

#include <gtest/gtest.h>

using namespace qz;
using namespace qz::models;

TEST(ImposterBakerTest, EachFaceReadsTheViewThatSeesIt) {
    using View = ImposterBaker::View;
    Bounds bounds;
    bounds.add({-10, -2, -20});
    bounds.add({10, 4, 20});
    struct Case {
        Vector3 normal;
        View view;
        Vector2 cellOrigin; // uv of the cell's lower left corner
    };
    // The component of largest magnitude decides, whatever its sign on x: -0.8 outweighs 0.3 and
    // selects Side.
    const Case cases[] = {
        {{0.1, 0.9, 0.2}, View::Top, {0, 0.5}},
        {{0, -1, 0}, View::Bottom, {0.5, 0.5}},
        {{-0.8, 0.1, 0.3}, View::Side, {0, 0}},
        {{0.2, 0.3, 0.9}, View::Front, {0.5, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ImposterBaker::viewFacing(c.normal), c.view);
        for (Vector3 corner : {bounds.min, bounds.max, bounds.center()}) {
            Vector2 uv = ImposterBaker::uv(corner, c.view, bounds);
            // The comparisons are strict, so even the extreme corners of the bounds keep off the
            // cell's edge and do not touch a neighbouring view.
            EXPECT_GT(uv.x, c.cellOrigin.x);
            EXPECT_LT(uv.x, c.cellOrigin.x + 0.5);
            EXPECT_GT(uv.y, c.cellOrigin.y);
            EXPECT_LT(uv.y, c.cellOrigin.y + 0.5);
        }
    }
    // Seen from above the nose (-Z) is at the top of the cell.
    EXPECT_GT(ImposterBaker::uv({0, 0, -20}, View::Top, bounds).y,
              ImposterBaker::uv({0, 0, 20}, View::Top, bounds).y);
}
