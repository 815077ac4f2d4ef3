#include "AC3DReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qz;
using namespace qz::models;

namespace {

// A parent moved by loc and a child moved again; the child is an L-shaped (concave) hexagon at
// z = 0 in its own frame, plus a line that must be ignored.
const char *L_SHAPE = R"(AC3Db
MATERIAL "red" rgb 1 0 0  amb 0.2 0.2 0.2  emis 0 0 0  shi 10  trans 0
OBJECT world
kids 1
OBJECT group
name "parent"
loc 10 0 0
kids 1
OBJECT poly
name "child"
data 5
hello
texture "skin.png"
texrep 2 1
loc 0 5 0
numvert 6
0 0 0
2 0 0
2 1 0
1 1 0
1 2 0
0 2 0
numsurf 2
SURF 0x10
mat 0
refs 6
0 0 0
1 1 0
2 1 0.5
3 0.5 0.5
4 0.5 1
5 0 1
SURF 0x2
mat 0
refs 2
0 0 0
1 1 0
kids 0
)";

double area(const ACTriangle &t) {
    return (t.position[1] - t.position[0]).cross(t.position[2] - t.position[0]).length() / 2;
}

} // namespace

TEST(AC3DReaderTest, ReadsNestedObjectsAndClipsConcavePolygons) {
    AC3DReader::Result result = AC3DReader::parse(L_SHAPE, "l.ac");
    ASSERT_TRUE(result.model) << result.error;
    ASSERT_EQ(result.model->objects.size(), 3u);
    const ACObject &child = result.model->objects[2];
    EXPECT_EQ(child.name, "child");
    EXPECT_EQ(child.texture, "skin.png");
    EXPECT_EQ(child.vertices[4], (Vector3{11, 7, 0})); // both locs applied

    std::vector<ACTriangle> triangles = AC3DReader::triangulate(*result.model);
    ASSERT_EQ(triangles.size(), 4u); // the line is skipped
    double total = 0;
    for (const ACTriangle &t : triangles) {
        total += area(t);
        // Ear clipping keeps every triangle inside the L: no centroid in the missing corner.
        Vector3 c = (t.position[0] + t.position[1] + t.position[2]) / 3.0;
        EXPECT_FALSE(c.x > 11 && c.y > 6) << c.x << " " << c.y;
        EXPECT_NEAR(t.normal[0].z, 1, 1e-9);
    }
    EXPECT_NEAR(total, 3, 1e-9);
    // texrep scales u: the corner at u = 1 reads as 2.
    auto corner = std::find_if(triangles.begin(), triangles.end(), [](const ACTriangle &t) {
        return std::any_of(t.position, t.position + 3, [](Vector3 p) { return p == Vector3{12, 5, 0}; });
    });
    ASSERT_NE(corner, triangles.end());
    for (int k = 0; k < 3; ++k) {
        if (corner->position[k] == Vector3{12, 5, 0}) {
            EXPECT_EQ(corner->uv[k], (Vector2{2, 0}));
        }
    }
}

TEST(AC3DReaderTest, SmoothsAcrossFlatEdgesOnlyAndDoublesTwoSidedFaces) {
    // Two faces meeting at 90 degrees: with crease 45 each keeps its own normal; the two-sided one
    // also gets a back face.
    const char *text = R"(AC3Db
MATERIAL "m" rgb 1 1 1 amb 1 1 1 emis 0 0 0 shi 0 trans 0
OBJECT poly
crease 45
numvert 4
0 0 0
1 0 0
1 1 0
1 0 -1
numsurf 2
SURF 0x10
mat 0
refs 3
0 0 0
1 0 0
2 0 0
SURF 0x30
mat 0
refs 3
0 0 0
3 0 0
1 0 0
kids 0
)";
    AC3DReader::Result result = AC3DReader::parse(text, "c.ac");
    ASSERT_TRUE(result.model) << result.error;
    std::vector<ACTriangle> triangles = AC3DReader::triangulate(*result.model);
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_NEAR(triangles[0].normal[0].z, 1, 1e-9);
    EXPECT_NEAR(triangles[1].normal[0].y, -1, 1e-9);
    EXPECT_NEAR(triangles[2].normal[0].y, 1, 1e-9);
}

TEST(AC3DReaderTest, AcceptsAKidCountOneTooHighAtTheEnd) {
    AC3DReader::Result result =
        AC3DReader::parse("AC3Db\nOBJECT world\nkids 2\nOBJECT poly\nkids 0\n", "k.ac");
    ASSERT_TRUE(result.model) << result.error;
    EXPECT_EQ(result.model->objects.size(), 2u);
}

TEST(AC3DReaderTest, MalformedFilesNameFileAndLine) {
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"hello\n", "bad.ac:1: not an AC3D file"},
        {"AC3Db\nOBJECT poly\nnumvert 2\n0 0 0\n", "bad.ac:4: file ends before all vertices"},
        {"AC3Db\nOBJECT poly\nnumvert 1\n0 x 0\nkids 0\n", "bad.ac:4: bad number 'x'"},
        {"AC3Db\nOBJECT poly\nnumvert 1\n0 0 0\nnumsurf 1\nSURF 0x0\nrefs 1\n7 0 0\nkids 0\n",
         "bad.ac:8: bad count '7'"},
        {"AC3Db\nOBJECT poly\nnumvert -1\n", "bad.ac:3: bad count '-1'"},
        {"AC3Db\nOBJECT poly\nname \"open\n", "bad.ac:3: unterminated string"},
        {"AC3Db\nOBJECT poly\nwobble 1\n", "bad.ac:3: unexpected 'wobble'"},
    };
    for (const Case &c : cases) {
        AC3DReader::Result result = AC3DReader::parse(c.text, "bad.ac");
        EXPECT_FALSE(result.model) << c.text;
        EXPECT_EQ(result.error, c.expected);
    }
}
