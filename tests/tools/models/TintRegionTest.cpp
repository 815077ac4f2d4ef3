#include "TintRegion.h"

#include <gtest/gtest.h>

using namespace qz;
using namespace qz::models;

namespace {

// A closed box as twelve triangles: a stand-in for a part of an aircraft.
std::vector<Triangle> boxTriangles(Vector3 min, Vector3 max) {
    Vector3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = {i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z};
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Triangle> triangles;
    for (const auto &f : faces) {
        triangles.push_back({c[f[0]], c[f[1]], c[f[2]]});
        triangles.push_back({c[f[0]], c[f[2]], c[f[3]]});
    }
    return triangles;
}

} // namespace

TEST(TintRegionTest, TailFinAndEnginesTakeTheAirlineColour) {
    // A 40 m aircraft, nose at -Z: fuselage, wing, fin on top at the rear, a flat stabiliser on the
    // fin's top (T-tail), two nacelles under the wing.
    struct Part {
        const char *name;
        Vector3 min, max;
        bool tinted; // for the side faces of the part
    };
    const Part parts[] = {
        {"fuselage", {-2, -2, -20}, {2, 2, 20}, false}, {"wing", {-18, -0.5, -2}, {18, 0, 4}, false},
        {"fin", {-0.2, 2, 13}, {0.2, 9, 19}, true},     {"stabiliser", {-6, 9, 15}, {6, 9.3, 19}, false},
        {"left pod", {-7, -3, -6}, {-5, -1, 0}, true},  {"right pod", {5, -3, -6}, {7, -1, 0}, true},
    };
    std::vector<Triangle> triangles;
    std::vector<std::string> names;
    std::vector<bool> expected;
    for (const Part &part : parts)
        for (const Triangle &t : boxTriangles(part.min, part.max)) {
            triangles.push_back(t);
            names.push_back(part.name);
            Vector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
            // The fin's front, back, top and bottom face along the axis or up: they stay plain.
            bool finSide = std::string(part.name) != "fin" || std::abs(n.x) > 0;
            expected.push_back(part.tinted && finSide);
        }
    std::vector<bool> tinted = TintRegion::mark(triangles, names);
    for (std::size_t i = 0; i < triangles.size(); ++i)
        EXPECT_EQ(tinted[i], expected[i]) << names[i] << " triangle " << i % 12;
}

TEST(TintRegionTest, EnginesByName) {
    for (const char *name : {"no1engrh", "Engines.003", "LeftNacelle", "cowling"})
        EXPECT_TRUE(TintRegion::isEngineName(name)) << name;
    for (const char *name : {"Fuselage", "wing", "Rudder"})
        EXPECT_FALSE(TintRegion::isEngineName(name)) << name;
}
