#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/LatLon.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Math/Vector4.h"

#include <optional>
#include <string>

namespace qz {

class Map;
class QZMapView;

// A place of interest: a title and an icon over a point of the globe, labelled while the eye is
// near enough. Setters store only their own field (a new coordinate does not move `position`).
class MapPOI {
public:
    MapPOI(const QZMapView &mapView, const LatLon &coordinate);
    MapPOI(const Map &map, const LatLon &coordinate);

    LatLon coordinate;
    // The label's anchor in world space.
    Vector3 position;
    // Labelled only while the eye is nearer than this, world units (600 is 750 km).
    double minDistance = 600;
    Vector4 textColor{1, 1, 1, 1};
    Vector4 textOutlineColor{0, 0, 0, 1};
    std::optional<std::string> title;
    std::optional<Vector2> iconSize;
    std::optional<Rect> iconUV;
    double fontSize = 12;
    // Points above the anchor at full tilt.
    double floatHeight = 0;

    // For culling.
    const BoundingSphere &boundingSphere() const { return boundingSphere_; }

private:
    friend class LocationManager;
    BoundingSphere boundingSphere_;
};

} // namespace qz
