#pragma once

#include "Math/Color.h"
#include "Math/LatLon.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {
class Bundle;
class Map;
class Polyline;
class QZMapView;
} // namespace qz

namespace quorza {

// Border lines from GeoJSON resources: every ring of every Polygon and MultiPolygon becomes its own
// line string of one polyline.
class GEOJSONHelper {
public:
    struct Boundaries {
        enum class Status { ok, unreadable, noFeatures };
        Status status = Status::ok;
        // Why the document is unreadable.
        std::string error;
        std::vector<std::vector<qz::LatLon>> lineStrings;
    };

    // The polyline of resource `resource`.json, static, in the map under `id`. A file that cannot be
    // read or parsed is logged and gives an empty polyline that is not in the map.
    static std::shared_ptr<qz::Polyline> loadBoundaryPolyline(qz::QZMapView &mapView,
                                                              const std::string &resource,
                                                              const std::string &id, const qz::Color &color);
    static std::shared_ptr<qz::Polyline> loadBoundaryPolyline(qz::Map &map, const qz::Bundle &bundle,
                                                              const std::string &resource,
                                                              const std::string &id, const qz::Color &color);

    static Boundaries readBoundaries(std::string_view json);
};

} // namespace quorza
