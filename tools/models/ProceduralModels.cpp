/*
 * Assembles two flat-coloured models out of boxes, bars and a lofted hull with fixed dimensions.
 * Each model fills its own ShapeBuilder and takes the finished mesh out at the end. Solids are
 * sunk slightly into each other instead of being joined, so moving one usually means checking its
 * neighbours. The sleigh is shifted to its middle afterwards, while the helicopter keeps the
 * coordinates it was built in.
 */
#include "ProceduralModels.h"

#include "ShapeBuilder.h"

namespace qz::models {

namespace {

constexpr Color RED{196, 24, 32, 255}, DARK_RED{120, 12, 20, 255}, GOLD{228, 180, 48, 255},
    BROWN{125, 80, 45, 255}, DARK_BROWN{70, 45, 25, 255}, WHITE{238, 238, 236, 255}, SKIN{236, 196, 164, 255},
    SACK{40, 110, 55, 255}, NOSE{255, 20, 20, 255}, GREY{72, 74, 80, 255}, GLASS{40, 52, 72, 255},
    BLACK{28, 28, 30, 255};

// Places one animal by the ground position (x, z) of its body, with the head towards -Z. Box
// arguments are a centre and half-sizes, so the body is 1.2 long.
void reindeer(ShapeBuilder &b, double x, double z, bool leader) {
    b.box({x, 0.9, z}, {0.22, 0.24, 0.6}, BROWN);
    b.beam({x, 1.0, z - 0.45}, {x, 1.45, z - 0.8}, 0.1, BROWN);
    b.box({x, 1.5, z - 0.95}, {0.1, 0.11, 0.2}, BROWN);
    b.box({x, 1.06, z + 0.62}, {0.06, 0.08, 0.05}, WHITE); // tail
    if (leader)
        b.box({x, 1.47, z - 1.17}, {0.05, 0.05, 0.04}, NOSE);
    // Flying gallop: front legs reach forward, hind legs kick back.
    for (double side : {-0.12, 0.12}) {
        // Legs start at height 0.75, inside the body whose underside is at 0.66, so no gap shows
        // at the joint.
        b.beam({x + side, 0.75, z - 0.45}, {x + side, 0.3, z - 0.85}, 0.045, DARK_BROWN);
        b.beam({x + side, 0.75, z + 0.45}, {x + side, 0.35, z + 0.9}, 0.045, DARK_BROWN);
        // Antlers: a main branch and one tine each side.
        Vector3 root{x + side * 0.5, 1.6, z - 0.9}, tip{x + side * 2.2, 2.05, z - 0.75};
        b.beam(root, tip, 0.025, DARK_BROWN);
        // The tine grows from the middle of the main branch, upwards and forwards.
        b.beam((root + tip) * 0.5, (root + tip) * 0.5 + Vector3{0, 0.2, -0.12}, 0.02, DARK_BROWN);
    }
}

} // namespace

SourceMesh ProceduralModels::sleigh() {
    ShapeBuilder b("sleigh");
    // Sleigh body, its curled front and the tall back, with gold rims.
    b.box({0, 0.7, 1.5}, {0.75, 0.35, 1.1}, RED);
    b.box({0, 0.95, 0.3}, {0.75, 0.45, 0.15}, RED);
    // The rim is 0.03 wider on each side than the panel and overlaps its top edge at 1.4, so the
    // faces never coincide.
    b.box({0, 1.42, 0.3}, {0.78, 0.04, 0.17}, GOLD);
    b.box({0, 1.3, 2.5}, {0.75, 0.55, 0.12}, DARK_RED);
    b.box({0, 1.87, 2.5}, {0.78, 0.04, 0.14}, GOLD);
    for (double x : {-0.6, 0.6}) {
        b.beam({x, 0.05, -0.2}, {x, 0.05, 2.8}, 0.05, GOLD);
        b.beam({x, 0.05, -0.2}, {x, 0.55, -0.55}, 0.05, GOLD);
        for (double z : {0.7, 2.2})
            b.beam({x, 0.05, z}, {x, 0.38, z}, 0.04, GOLD);
    }
    // Santa, his sack and the harness.
    b.box({0, 1.3, 1.95}, {0.32, 0.3, 0.26}, RED);
    // Slightly larger than the torso in x and z, so that the band shows around it.
    b.box({0, 1.03, 1.95}, {0.33, 0.05, 0.27}, BLACK);
    b.box({0, 1.78, 1.95}, {0.15, 0.16, 0.15}, SKIN);
    b.box({0, 1.66, 1.78}, {0.16, 0.12, 0.05}, WHITE);
    b.box({0, 2.02, 1.95}, {0.15, 0.09, 0.15}, RED);
    b.box({0, 2.15, 2.05}, {0.06, 0.06, 0.06}, WHITE);
    b.box({0, 1.35, 0.95}, {0.42, 0.38, 0.32}, SACK);
    const double pairZ[] = {-2.0, -4.2};
    for (double z : pairZ)
        for (double x : {-0.55, 0.55})
            reindeer(b, x, z, false);
    // The leader's -6.4 is repeated in the last harness bar below; change both together.
    reindeer(b, 0, -6.4, true);
    for (double x : {-0.55, 0.55}) {
        // The bars end 0.6 from each animal's centre, which is half a body length: the first runs
        // to z = -1.4, the next from -2.6 to -3.6, and the last pair meets at the leader.
        b.beam({x * 0.9, 0.8, 0.15}, {x, 0.95, pairZ[0] + 0.6}, 0.02, GOLD);
        b.beam({x, 0.95, pairZ[0] - 0.6}, {x, 0.95, pairZ[1] + 0.6}, 0.02, GOLD);
        b.beam({x, 0.95, pairZ[1] - 0.6}, {0, 0.95, -6.4 + 0.6}, 0.02, GOLD);
    }
    SourceMesh mesh = b.take();
    // The bounds take in the reindeer as well, so the origin lands in the middle of the whole
    // team. Normals need no change under a pure shift.
    Vector3 center = mesh.bounds().center();
    for (SourceTriangle &t : mesh.triangles)
        for (Vector3 &p : t.position)
            p -= center;
    return mesh;
}

SourceMesh ProceduralModels::helicopter() {
    ShapeBuilder b("fuselage");
    // Each row is z, centre height, half-width, half-height, with z rising from the nose to the
    // tail as loft needs for outward faces.
    b.loft({{-5.0, 1.1, 0.05, 0.05},
            {-4.7, 1.15, 0.5, 0.45},
            {-4.0, 1.25, 0.85, 0.72},
            {-3.0, 1.35, 1.0, 0.85},
            {-1.5, 1.4, 1.1, 0.9},
            {1.0, 1.45, 1.1, 0.9},
            {2.2, 1.6, 0.9, 0.75},
            {3.2, 1.8, 0.45, 0.45},
            {5.0, 1.95, 0.28, 0.3},
            {7.5, 2.05, 0.2, 0.22},
            {8.3, 2.1, 0.14, 0.16}},
           WHITE);
    // Cockpit glazing and cabin windows.
    b.box({0, 1.72, -3.4}, {0.9, 0.32, 0.7}, GLASS);
    // The panes reach x = 1.12, just outside the hull's half-width of 1.1.
    for (double x : {-1.08, 1.08})
        b.box({x, 1.6, -0.6}, {0.04, 0.28, 1.1}, GLASS);
    // Sponsons for the retracted wheels.
    for (double x : {-1.15, 1.15})
        b.box({x, 0.75, 0.9}, {0.3, 0.25, 1.0}, WHITE);
    // Tail: fin, horizontal stabiliser, tail rotor gearbox.
    b.cuboid({0, 2.6, 8.1}, {Vector3{0, 0.65, 0.3}, Vector3{0.06, 0, 0}, Vector3{0, -0.18, 0.42}}, WHITE);
    b.box({0, 2.0, 6.9}, {1.3, 0.04, 0.3}, WHITE);
    b.box({-0.2, 2.2, 8.5}, {0.2, 0.12, 0.12}, GREY);
    // Mast and hub under the main rotor disc.
    b.beam({0, 2.6, 0}, {0, 3.3, 0}, 0.12, GREY);
    b.box({0, 3.3, 0}, {0.32, 0.07, 0.32}, GREY);
    // The part name applies only to solids added after this call, so the cowling has to come last
    // and everything above stays in the fuselage.
    b.setPart("engines");
    b.box({0, 2.45, 0.8}, {0.7, 0.28, 1.7}, WHITE);
    return b.take();
}

} // namespace qz::models
