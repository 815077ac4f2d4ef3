#include "AR/ARMarker.h"

#include "AR/ARProjection.h"
#include "Map.h"
#include "Platform/QZMapDelegate.h"
#include "Renderer/Model/Marker.h"

#include <gtest/gtest.h>

#include <numbers>

namespace qz {
namespace {

// The aircraft stands on the table at its scaled height, nose along its heading (north is -z,
// east +x), pitched but never rolled, at the table scale.
TEST(ARMarkerTest, PlacesTheAircraftOnTheTable) {
    Map map(std::weak_ptr<QZMapDelegate>(), 400, 300);
    ARProjection projection;
    projection.fitToTile(MapTileCoord(1024, 1023, 11));

    struct Case {
        double yawDegrees;
        double pitchDegrees;
        Vector3 nose;
    };
    const double s = std::sin(10 * DEG2RAD), c = std::cos(10 * DEG2RAD);
    const Case cases[] = {
        {0, 0, {0, 0, -1}},
        {90, 0, {1, 0, 0}},
        {180, 0, {0, 0, 1}},
        {0, 10, {0, s, -c}},
    };
    for (const Case &k : cases) {
        auto marker = std::make_shared<Marker>(map, ModelSet(), "a", LatLon(0.05, 0.1, 9753.6));
        marker->setYaw(k.yawDegrees * DEG2RAD);
        marker->setPitch(k.pitchDegrees * DEG2RAD);
        marker->setRoll(0.5);
        ARMarker arMarker(marker);
        arMarker.place(projection);

        const Transform &t = arMarker.transform();
        EXPECT_TRUE(t.pos() == projection.latLonToWorldPosition(marker->coordinate()));
        EXPECT_NEAR(t.pos().y, 0.5, 1e-12);
        EXPECT_TRUE(t.scale() ==
                    Vector3(ARMarker::TABLE_SCALE, ARMarker::TABLE_SCALE, ARMarker::TABLE_SCALE));
        const Vector3 nose = t.rot().rotate(Vector3(0, 0, -1));
        EXPECT_NEAR(nose.x, k.nose.x, 1e-9) << k.yawDegrees << " " << k.pitchDegrees;
        EXPECT_NEAR(nose.y, k.nose.y, 1e-9) << k.yawDegrees << " " << k.pitchDegrees;
        EXPECT_NEAR(nose.z, k.nose.z, 1e-9) << k.yawDegrees << " " << k.pitchDegrees;
        // Roll is not shown: the wings stay level.
        EXPECT_NEAR(t.rot().rotate(Vector3(1, 0, 0)).y, 0, 1e-9);
        EXPECT_TRUE(arMarker.boundingSphere().center == t.pos());
    }
}

} // namespace
} // namespace qz
