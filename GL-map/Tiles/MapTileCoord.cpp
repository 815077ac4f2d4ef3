/*
 * Derives what follows from a tile's column, row and zoom: its relatives, its place on the globe,
 * its URLs and its cache keys. Rows count from the north here, while the satellite service's path
 * counts them from the south. Request URLs and cache keys are built from the same path methods, so
 * a change to a path also changes the keys of tiles already cached.
 */
#include "Tiles/MapTileCoord.h"

#include "MapOptions.h"
#include "Math/Projection.h"
#include "Tiles/TileURLTemplate.h"

namespace qz {

// The key is built once because equality compares it; it must keep matching the three numbers,
// which the hash uses.
MapTileCoord::MapTileCoord(int x, int y, int z)
    : x_(x), y_(y), z_(z), key_(std::to_string(x) + "/" + std::to_string(y) + "/" + std::to_string(z)) {}

std::string MapTileCoord::description() const {
    return "[x:" + std::to_string(x_) + ", y:" + std::to_string(y_) + ", z:" + std::to_string(z_) + "]";
}

std::array<MapTileCoord, 4> MapTileCoord::children() const {
    const int x = 2 * x_;
    const int y = 2 * y_;
    const int z = z_ + 1;
    return {MapTileCoord(x, y, z), MapTileCoord(x + 1, y, z), MapTileCoord(x, y + 1, z),
            MapTileCoord(x + 1, y + 1, z)};
}

MapTileCoord MapTileCoord::parent(int levels) const {
    // Each level halves column and row, rounding down: two levels above x 5, y 11, z 5 lies x 1, y
    // 2, z 3.
    return {x_ >> levels, y_ >> levels, z_ - levels};
}

// Tile bounds count rows from the south; negating y turns them into north-positive Mercator coordinates.
BoundingSphere MapTileCoord::boundingSphere(const Projection &projection) const {
    // The first call's projection decides the sphere; later calls return the stored one without
    // looking at their argument.
    if (!boundingSphere_) {
        const Rect r = projection.tileBounds(*this);
        const double x0 = r.origin.x;
        const double y0 = r.origin.y;
        const double w = r.size.x;
        const double h = r.size.y;
        const Vector2 corners[] = {{x0, -(y0 + h)}, {x0 + w, -y0}, {x0, -y0}, {x0 + w, -(y0 + h)}};
        std::array<Vector3, 4> positions;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            positions[i] = projection.latLonToWorldPosition(projection.metersToLatLon(corners[i]), 0);
        }
        boundingSphere_ = BoundingSphere(positions);
    }
    return *boundingSphere_;
}

std::array<LatLon, 4> MapTileCoord::corners(const Projection &projection) const {
    const Rect r = projection.tileBounds(*this);
    const double west = r.origin.x;
    const double east = r.origin.x + r.size.x;
    // Here origin.y is the northern edge and y grows southwards: with origin.y = -100 and size.y =
    // 40, north is 100 and south is 60.
    const double north = -r.origin.y;
    const double south = -(r.origin.y + r.size.y);
    return {projection.metersToLatLon({west, north}), projection.metersToLatLon({east, north}),
            projection.metersToLatLon({east, south}), projection.metersToLatLon({west, south})};
}

std::string MapTileCoord::rasterTilePath() const {
    // Flips the row to count from the south: at z 4, row 5 becomes 16 - 1 - 5 = 10. The long long
    // keeps the shift in range beyond z 30.
    const long long southRow = (1LL << z_) - 1 - y_;
    return "/satTile.jpg?x=" + std::to_string(x_) + "&y=" + std::to_string(southRow) +
           "&z=" + std::to_string(z_);
}

std::string MapTileCoord::terrainTilePath(const std::string &apiKey) const {
    return "/tiles/terrain-rgb/" + std::to_string(z_) + "/" + std::to_string(x_) + "/" + std::to_string(y_) +
           ".png?key=" + apiKey;
}

std::string MapTileCoord::remoteRasterPath(const MapOptions &options, double) const {
    return urlAt(options.satelliteTileEndpoint, rasterTilePath());
}

std::string MapTileCoord::remoteTerrainImagery(const MapOptions &options, double) const {
    return urlAt(options.terrainTileEndpoint, terrainTilePath(options.terrainTileAPIKey));
}

namespace {
std::string cacheKey(const std::string &sourceName, const std::string &tilePath) {
    // A source named "sat" gives "sat/satTile.jpg?x=3&y=10&z=4" for x 3, y 5, z 4.
    return sourceName.empty() ? std::string() : sourceName + tilePath;
}
} // namespace

std::string MapTileCoord::rasterCacheKey(const MapOptions &options) const {
    return cacheKey(options.satelliteTileSourceName, rasterTilePath());
}

std::string MapTileCoord::terrainCacheKey(const MapOptions &options) const {
    return cacheKey(options.terrainTileSourceName, terrainTilePath(options.terrainTileAPIKey));
}

// A plain endpoint is joined to the path as it is, with no slash added. A template gets the
// coordinate's own x, y and z instead, and the path goes unused.
std::string MapTileCoord::urlAt(const std::string &endpoint, const std::string &tilePath) const {
    if (!TileURLTemplate::isTemplate(endpoint))
        return endpoint + tilePath;
    // A template that does not parse gives no URL, and the tile no request.
    std::string error;
    const auto parsed = TileURLTemplate::parse(endpoint, error);
    return parsed ? parsed->expand(x_, y_, z_) : std::string();
}

} // namespace qz
