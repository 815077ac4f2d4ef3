/*
 * Checks how coordinates and colours become the quads of a line on the globe, and the curtain that
 * can hang below it. Polyline builds its vertices while rendering, so tests call draw() before
 * they look at vertices, indices or the curtain. The recording encoder that draw() returns shows
 * which pipelines ran and with how many indices. Expected positions come from the same map
 * projection that the line is given.
 */
#include "Renderer/Geometry/Polyline.h"
#include "Math/GlobeProjection.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Geometry/PolylineExtrusionMesh.h"

#include <cmath>
#include <limits>

namespace qz {
namespace {

class PolylineTest : public GPUMapFixture {
protected:
    std::shared_ptr<Polyline> line() { return std::make_shared<Polyline>(map(), *map().projection(), false); }

    // Builds (and uploads) as the first draw does.
    RecordingRenderCommandEncoder draw(Polyline &polyline) {
        RecordingRenderCommandEncoder encoder;
        polyline.render(encoder);
        return encoder;
    }

    Vector3 worldPosition(const LatLon &point) { return map().projection()->latLonToWorldPosition(point); }
};

// Widens to double before adding, since a float sum would lose what the low part carries.
Vector3 decoded(const Float3 &high, const Float3 &low) {
    return {double(high.x) + low.x, double(high.y) + low.y, double(high.z) + low.z};
}

Color colorOf(const Float4 &c) {
    return {c.x, c.y, c.z, c.w};
}

// Degrees of longitude along the equator for a distance in metres.
double equatorDegrees(double meters) {
    // Arc length divided by radius gives radians. The unscaled radius is the one that matches a
    // distance in metres.
    return meters / EARTH_RADIUS_UNSCALED * RAD2DEG;
}

const Color RED(1, 0, 0, 1), BLUE(0, 0, 1, 1);

TEST_F(PolylineTest, EachPointMakesAQuadOfFourVerticesLeaningOnItsNeighbours) {
    auto polyline = line();
    const LatLon a(10, 20, 1000), b(10.5, 20.5, 2000);
    polyline->setCoordinates({a, b}, {RED, BLUE});
    const auto encoder = draw(*polyline);

    const auto &v = polyline->vertices();
    ASSERT_EQ(v.size(), 8u);
    // Each point owns four vertices and two triangles, and the pattern repeats with 4 added for
    // the second point.
    EXPECT_EQ(polyline->indices(), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    const Vector3 pa = worldPosition(a), pb = worldPosition(b);
    // The neighbours each vertex should carry. The first two vertices of a quad sit at its own
    // point and the last two at the next point, so vertex 2 is already at b and blue. Where a
    // neighbour is missing the point stands in for it: vertex 0 has prev equal to curr, and vertex
    // 7 has all three at b.
    struct Expect {
        std::size_t vertex;
        Vector3 prev, curr, next;
        Color color;
    };
    // Vertices 4..7 belong to the last point: a degenerate quad.
    const Expect cases[] = {{0, pa, pa, pb, RED},  {1, pa, pa, pb, RED},  {2, pa, pb, pb, BLUE},
                            {3, pa, pb, pb, BLUE}, {4, pa, pb, pb, BLUE}, {7, pb, pb, pb, BLUE}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vertex);
        // High plus low carries the double position far below a millimetre (1e-6 world units).
        EXPECT_LT(decoded(v[c.vertex].prevPosHigh, v[c.vertex].prevPosLow).distance(c.prev), 1e-6);
        EXPECT_LT(decoded(v[c.vertex].currPosHigh, v[c.vertex].currPosLow).distance(c.curr), 1e-6);
        EXPECT_LT(decoded(v[c.vertex].nextPosHigh, v[c.vertex].nextPosLow).distance(c.next), 1e-6);
        EXPECT_TRUE(approxEqual(colorOf(v[c.vertex].color), c.color));
    }
    EXPECT_EQ(v[0].currPosHigh.x, static_cast<float>(pa.x)) << "the high part is the value rounded to float";

    ASSERT_EQ(encoder.draws.size(), 1u);
    EXPECT_EQ(encoder.draws[0].pipeline, "Polyline");
    // Two quads of 6 indices; the degenerate one of the last point is drawn too.
    EXPECT_EQ(encoder.draws[0].count, 12u);
    EXPECT_EQ(encoder.draws[0].depthState, renderer().equalDepthState());
    EXPECT_LT(polyline->boundingSphere().radius, 100) << "the sphere shrinks to the line once built";
}

TEST_F(PolylineTest, LongSegmentsAreSplitAlongTheGreatCircle) {
    struct Case {
        // The point counts match repeated halving: 250 km stays whole, 350 km becomes two pieces
        // of 175 km, and 700 km becomes two of 350 km and then four of 175 km, which is 5 points.
        double kilometres;
        std::size_t points;
    };
    for (const Case c : {Case{250, 2}, Case{350, 3}, Case{700, 5}}) {
        SCOPED_TRACE(c.kilometres);
        auto polyline = line();
        const LatLon from(0, 0, 1000), to(0, equatorDegrees(c.kilometres * 1000), 3000);
        polyline->setCoordinates({from, to}, {RED, BLUE});
        draw(*polyline);
        ASSERT_EQ(polyline->vertices().size(), 4 * c.points);
        // Only the three-point case has a single midpoint. It is point 1, so its vertices start at
        // index 4.
        if (c.points != 3)
            continue;
        // The midpoint lies on the equator half way, at the mean height, in the colour half way in HSL.
        const auto &mid = polyline->vertices()[4];
        // Half of 350 km along the equator, at the mean of 1000 m and 3000 m.
        const Vector3 expected = worldPosition(LatLon(0, equatorDegrees(175000), 2000));
        EXPECT_LT(decoded(mid.currPosHigh, mid.currPosLow).distance(expected), 1e-6);
        EXPECT_TRUE(approxEqual(colorOf(mid.color), RED.interpolate(BLUE, 0.5)));
    }
}

TEST_F(PolylineTest, LineStringsAreNotJoined) {
    auto polyline = line();
    polyline->addCoordinates({LatLon(0, 0), LatLon(0, 1), LatLon(0, 2)}, {RED, RED, RED});
    polyline->addCoordinates({LatLon(5, 0), LatLon(5, 1)}, {BLUE, BLUE});
    draw(*polyline);
    // Five points in all, with 4 vertices and 6 indices each. The first string takes 12 vertices
    // and 18 indices, so index 18 is the first of the second string.
    ASSERT_EQ(polyline->vertices().size(), 20u);
    const auto &indices = polyline->indices();
    ASSERT_EQ(indices.size(), 30u);
    EXPECT_EQ(indices[18], 12u) << "the second string starts at four vertices per point of the first";
    const auto &firstOfSecond = polyline->vertices()[12];
    // The first point of the second string must be its own predecessor; if the strings were
    // joined, prev would be the end of the first one at LatLon(0, 2).
    EXPECT_LT(
        decoded(firstOfSecond.prevPosHigh, firstOfSecond.prevPosLow).distance(worldPosition(LatLon(5, 0))),
        1e-6);
}

TEST_F(PolylineTest, PointsThatAreNotFiniteAreDropped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto polyline = line();
    // One point each is bad in latitude, longitude and height. The two good ones remain and give 8
    // vertices.
    polyline->setCoordinates({LatLon(0, 0), LatLon(nan, 1), LatLon(0, inf), LatLon(0, 1, nan), LatLon(1, 1)},
                             {RED, RED, RED, RED, BLUE});
    draw(*polyline);
    ASSERT_EQ(polyline->vertices().size(), 8u);
    for (const auto &v : polyline->vertices())
        for (float f : {v.prevPosHigh.x, v.currPosLow.y, v.nextPosHigh.z})
            EXPECT_TRUE(std::isfinite(f));
    EXPECT_TRUE(std::isfinite(polyline->boundingSphere().radius));
}

TEST_F(PolylineTest, MismatchedColourCountStops) {
    auto polyline = line();
    // The death test runs the call in a child process and matches the text against its error
    // output, so the mismatch must end the process, not throw.
    EXPECT_DEATH(polyline->setCoordinates({LatLon(0, 0), LatLon(1, 1)}, {RED}),
                 "Coordinates and colour counts must match");
}

TEST_F(PolylineTest, AStaticLineDropsItsCopiesButKeepsDrawing) {
    auto polyline = line();
    polyline->setStatic(true);
    polyline->setCoordinates({LatLon(0, 0), LatLon(1, 1)}, {RED, RED});
    draw(*polyline);
    EXPECT_TRUE(polyline->vertices().empty());
    EXPECT_TRUE(polyline->coordinates().empty());
    // Changing the width after the copies are gone must not call for a rebuild from them: the
    // second draw still has all 12 indices.
    polyline->setLineWidth(4);
    const auto again = draw(*polyline);
    ASSERT_EQ(again.draws.size(), 1u);
    EXPECT_EQ(again.draws[0].count, 12u);
}

TEST_F(PolylineTest, CurtainHangsFromEveryStringDownToItsAltitude) {
    auto polyline = line();
    polyline->setExtrusionEnabled(true);
    polyline->setExtrusionAltitude(500);
    polyline->setExtrusionAlpha(0.4);
    polyline->addCoordinates({LatLon(0, 0, 9000), LatLon(0, 1, 9000), LatLon(0, 2, 9000)}, {RED, RED, RED});
    polyline->addCoordinates({LatLon(3, 0, 9000), LatLon(3, 1, 9000)}, {BLUE, BLUE});
    const auto encoder = draw(*polyline);

    const auto curtain = polyline->extrusionMesh();
    ASSERT_TRUE(curtain);
    const auto &floats = curtain->data();
    // 10 floats per vertex, and a top and a bottom vertex for each of the five points.
    ASSERT_EQ(floats.size(), 10u * 2 * 5);
    // Two triangles each way per segment; the second string's start after the first's six vertices.
    ASSERT_EQ(curtain->indices().size(), 12u * 3);
    // The first string's two segments take 12 indices each, so the second string starts at 24. Its
    // pairs are vertices 6 and 7, then 8 and 9; the six indices compared are one of the wall's two
    // directions.
    EXPECT_EQ(std::vector<std::uint32_t>(curtain->indices().begin() + 24, curtain->indices().begin() + 30),
              (std::vector<std::uint32_t>{8, 6, 7, 8, 7, 9}));
    // A vertex starts with the high and low parts of its position, three floats each. The colour
    // follows in floats 6 to 9, which is why the checks below read alpha at 9 and blue at 8.
    const auto position = [&floats](std::size_t vertex) {
        const float *f = &floats[vertex * 10];
        return decoded({f[0], f[1], f[2]}, {f[3], f[4], f[5]});
    };
    EXPECT_NEAR(position(0).length(), EARTH_RADIUS + 9000 * METER_SCALE, 1e-6);
    EXPECT_NEAR(position(1).length(), EARTH_RADIUS + 500 * METER_SCALE, 1e-6);
    // The curtain takes its alpha from setExtrusionAlpha, not from the line's colour, whose alpha
    // is 1.
    EXPECT_FLOAT_EQ(floats[9], 0.4f);
    EXPECT_FLOAT_EQ(floats[6 * 10 + 8], 1.0f) << "the second string keeps its own colour";

    // The line is drawn first and the curtain second. The curtain's 36 indices are three segments
    // of four triangles.
    ASSERT_EQ(encoder.draws.size(), 2u);
    EXPECT_EQ(encoder.draws[1].pipeline, "Polyline (Extrusion)");
    EXPECT_EQ(encoder.draws[1].count, 36u);
}

} // namespace
} // namespace qz
