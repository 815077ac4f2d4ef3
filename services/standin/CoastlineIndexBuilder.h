#pragma once

#include "CoastlineIndex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Makes a CoastlineIndex from the seas as GeoJSON polygons: each band's rings simplified to its
// tolerance, then cut down a quadtree until a cell is all land, all water, small enough, or at
// the band's deepest level.
class CoastlineIndexBuilder {
public:
    // Coast leaves with more points than this are split further.
    static constexpr std::size_t MAX_LEAF_POINTS = 1024;

    // Every ring of the Polygons and MultiPolygons in a GeoJSON text (a geometry, a feature, or a
    // collection of either), in world units, latitudes clamped to the Mercator square. None, with
    // `error` set, when the text is not such GeoJSON.
    static std::optional<std::vector<CoastRing>> readGeoJSON(std::string_view text, std::string &error);

    static CoastlineIndex build(const std::vector<CoastRing> &seas);

    // Douglas-Peucker on a closed ring; rings smaller than the tolerance go entirely.
    static CoastRing simplify(const CoastRing &ring, double tolerance);
};

} // namespace qz
