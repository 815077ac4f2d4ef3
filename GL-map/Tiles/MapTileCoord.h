#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/LatLon.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qz {

class Projection;
struct MapOptions;

// A Web-Mercator tile: column x from the antimeridian, row y from the north edge, zoom z.
class MapTileCoord {
public:
    MapTileCoord(int x, int y, int z);

    int x() const { return x_; }
    int y() const { return y_; }
    int z() const { return z_; }
    // "x/y/z" in decimal.
    const std::string &key() const { return key_; }
    // "[x:3, y:5, z:4]"
    std::string description() const;

    // The satellite tile's path and query below its service's endpoint; the row counts from the
    // south edge.
    std::string rasterTilePath() const;
    // The terrain-RGB tile's path and query; the row counts from the north edge, as the coordinate's.
    std::string terrainTilePath(const std::string &apiKey) const;
    // The full URLs at the options' endpoints: a base URL followed by the tile's path, or a
    // TileURLTemplate filled in. The pixel scale changes nothing.
    std::string remoteRasterPath(const MapOptions &options, double pixelScale) const;
    std::string remoteTerrainImagery(const MapOptions &options, double pixelScale) const;
    // The keys the tile cache keeps the replies under: the source's name and the tile's path, so
    // that cached tiles survive a move of a named service; empty (the URL) for an unnamed one.
    std::string rasterCacheKey(const MapOptions &options) const;
    std::string terrainCacheKey(const MapOptions &options) const;

    // North-west, north-east, south-west, south-east.
    std::array<MapTileCoord, 4> children() const;
    MapTileCoord parent(int levels) const;

    // Sphere around the tile's four corners on the globe surface, computed on first use.
    BoundingSphere boundingSphere(const Projection &projection) const;
    // North-west, north-east, south-east, south-west, height 0.
    std::array<LatLon, 4> corners(const Projection &projection) const;

    friend bool operator==(const MapTileCoord &a, const MapTileCoord &b) { return a.key_ == b.key_; }

private:
    int x_;
    int y_;
    int z_;
    std::string key_;
    mutable std::optional<BoundingSphere> boundingSphere_;

    std::string urlAt(const std::string &endpoint, const std::string &tilePath) const;
};

} // namespace qz

template <>
struct std::hash<qz::MapTileCoord> {
    std::size_t operator()(const qz::MapTileCoord &c) const noexcept {
        std::size_t seed = 0;
        for (const int v : {c.x(), c.y(), c.z()}) {
            seed ^= std::hash<int>{}(v) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};
