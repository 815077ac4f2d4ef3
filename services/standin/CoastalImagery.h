#pragma once

#include "CoastlineIndex.h"
#include "CoverageRaster.h"
#include "ElevationGrid.h"
#include "SatelliteImagery.h"
#include "TileService.h"

#include <array>
#include <memory>

namespace qz {

// Satellite tiles with sharp shores: from zoom 5 on, the seas' polygons decide per pixel (with
// antialiased edges) between land and water, where the whole-earth image alone is ~10 km of blur
// that mixes the two. Land takes the image's colours from pixels clear of the coast, carried
// across the shore; water takes the image's sea colours likewise, shaded by the sea floor's
// depth. Tiles blend from the plain image at zoom 4 to the shores in full at zoom 7. Read-only
// once made, so one instance serves every thread.
class CoastalImagery {
public:
    // Zoom levels below have no shores drawn.
    static constexpr int FIRST_ZOOM = 5;
    // From here the shores are drawn in full.
    static constexpr int FULL_ZOOM = 7;
    // Image pixels this close to a shore mix land and water and are not used as either.
    static constexpr int COAST_MARGIN = 2;
    // The share of a water pixel's colour that comes from the depth rather than the image nearby.
    static constexpr float DEPTH_SHARE = 0.5f;

    // Without coastlines, tiles are the plain image's; without elevation, water is not shaded.
    CoastalImagery(std::shared_ptr<const SatelliteImagery> plain,
                   std::shared_ptr<const CoastlineIndex> coastlines,
                   std::shared_ptr<const ElevationGrid> elevation);

    // TILE_SIZE x TILE_SIZE, opaque.
    Image renderTile(const TileAddress &tile) const;

    // How much of each pixel of the tile is water; none below FIRST_ZOOM.
    static CoverageRaster waterCoverage(const CoastlineIndex &coastlines, const TileAddress &tile);
    // 0 below FIRST_ZOOM, rising to 1 at FULL_ZOOM.
    static float shoreWeight(int zoom);

private:
    static constexpr int DEPTH_BINS = 16;

    // Made from the whole image when the first tile with shores is: programs that only look at
    // the globe from afar never pay for them.
    struct Shores {
        SatelliteImagery land;
        SatelliteImagery water;
        // The image's mean sea colour over open water at each depth.
        std::array<std::array<float, 3>, DEPTH_BINS> depthColours;

        void depthColour(double depth, float rgb[3]) const;
    };
    static std::shared_ptr<const Shores> prepareShores(const SatelliteImagery &plain,
                                                       const CoastlineIndex &coastlines,
                                                       const ElevationGrid *elevation);

    std::shared_ptr<const SatelliteImagery> plain_;
    std::shared_ptr<const CoastlineIndex> coastlines_;
    std::shared_ptr<const ElevationGrid> elevation_;
    LazySource<Shores> shores_;
};

} // namespace qz
