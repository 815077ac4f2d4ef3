#include "ProceduralModels.h"
#include "PropellerAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qz;
using namespace qz::models;

TEST(ProceduralModelsTest, HelicopterCarriesTheRotorDiscsWhereTheEngineDrawsThem) {
    SourceMesh helicopter = ProceduralModels::helicopter();
    Bounds bounds = helicopter.bounds();
    // The main rotor disc is drawn at y = 3.35 over the origin: the hub reaches just below it.
    double hubTop = -1e9;
    for (const SourceTriangle &t : helicopter.triangles)
        for (const Vector3 &p : t.position)
            if (std::abs(p.x) < 0.5 && std::abs(p.z) < 0.5)
                hubTop = std::max(hubTop, p.y);
    EXPECT_NEAR(hubTop, 3.3, 0.1);
    // The tail rotor disc at z = 8.5 sits at the tail; the nose is ahead, along -Z.
    EXPECT_NEAR(bounds.max.z, 8.7, 0.2);
    EXPECT_LT(bounds.min.z, -4);
    bool cowlingNamed = false;
    for (const SourceTriangle &t : helicopter.triangles)
        cowlingNamed = cowlingNamed || t.part == "engines";
    EXPECT_TRUE(cowlingNamed);
}

TEST(ProceduralModelsTest, SleighIsCentredWithTheReindeerAhead) {
    SourceMesh sleigh = ProceduralModels::sleigh();
    Bounds bounds = sleigh.bounds();
    EXPECT_TRUE(approxEqual(bounds.center(), Vector3{}));
    EXPECT_GT(bounds.size().z, 8);
    // The red-nosed leader is the frontmost part.
    for (const SourceTriangle &t : sleigh.triangles)
        for (const Vector3 &p : t.position)
            if (p.z < bounds.min.z + 0.03) {
                EXPECT_EQ(t.color, (Color{255, 20, 20, 255}));
            }
}

TEST(ProceduralModelsTest, PropellerAtlasHasOneDiscPerQuarter) {
    Image atlas = PropellerAtlas::draw(256);
    ASSERT_EQ(atlas.width, 256);
    for (int cell = 0; cell < 4; ++cell) {
        int x = cell % 2 * 128, y = cell / 2 * 128;
        EXPECT_EQ(atlas.pixel(x + 64, y + 64)[3], 255) << "hub of disc " << cell;
        EXPECT_EQ(atlas.pixel(x + 1, y + 1)[3], 0) << "corner of disc " << cell;
        EXPECT_GT(atlas.pixel(x + 64, y + 20)[3], 0) << "blades of disc " << cell;
    }
    // Only the propellers (lower row) have painted tips.
    EXPECT_GT(atlas.pixel(64, 128 + 6)[0], 200);
    EXPECT_LT(atlas.pixel(64, 6)[0], 100);
}
