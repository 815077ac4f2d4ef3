#pragma once

#include "CoastRing.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qz {

// The world's seas as polygons, cut into a quadtree per band of zoom levels, so that a tile only
// touches the polygons that cross it. Coordinates are Web-Mercator world units: x from 0 at the
// antimeridian to 1 eastwards, y from 0 at the north edge to 1 at the south edge. Made at build
// time by CoastlineIndexBuilder; read-only once loaded, so one instance serves every thread.
class CoastlineIndex {
public:
    // The file's layout; a file of another version is not read.
    static constexpr uint32_t FORMAT_VERSION = QZ_COASTLINE_INDEX_VERSION;
    static constexpr char MAGIC[8] = {'Q', 'Z', 'C', 'O', 'A', 'S', 'T', '\0'};

    // Zoom levels from minZoom up (to the next band's) use the band's tree, whose polygons are
    // simplified to a quarter pixel at maxZoom (none for the last band). Coast cells are no larger
    // than minLevel's, so that a 1/65535th of one is a tenth of a pixel at maxZoom (a metre in the
    // last band, the source's own precision), and go no deeper than maxLevel.
    struct Band {
        int minZoom;
        int maxZoom;
        int minLevel;
        int maxLevel;
        double tolerance() const;
    };
    static constexpr std::array<Band, 3> BANDS = {{{5, 7, 3, 7}, {8, 10, 6, 10}, {11, 99, 10, 14}}};

    enum class NodeKind : uint32_t { land = 0, water = 1, coast = 2, split = 3 };
    // One cell: land or water throughout, a coast leaf (its rings at `payload` in the geometry),
    // or split into the four cells from `payload` on (north-west, north-east, south-west, south-east).
    struct Node {
        NodeKind kind;
        uint32_t payload;
    };
    // A coast leaf's geometry: ring count, then per ring its point count and its points, each
    // (x << 16 | y) in 1/65535ths of the cell.
    struct Tree {
        std::vector<Node> nodes;
        std::vector<uint32_t> geometry;
    };

    // Steps across a cell in a coast leaf's point coordinates.
    static constexpr double QUANTUM = 65535.0;
    // A cell's four children, in node order.
    static std::array<CoastRect, 4> quarters(const CoastRect &cell);

    // The index in that file, read once per process and shared while anyone holds it; none when
    // the file is missing or not a valid index of this version.
    static std::shared_ptr<const CoastlineIndex> load(const std::filesystem::path &path);
    static std::optional<CoastlineIndex> parse(std::span<const uint8_t> bytes);

    explicit CoastlineIndex(std::vector<Tree> trees);

    std::vector<uint8_t> serialize() const;

    // Whether tiles at this zoom have coast polygons at all.
    static bool coversZoom(int zoom) { return zoom >= BANDS.front().minZoom; }

    // The seas' rings of the band for `zoom` that cross `area` (world units), each cell's part
    // whole: a cell that is water throughout gives its square. Not clipped to `area`.
    std::vector<CoastRing> waterRings(int zoom, const CoastRect &area) const;

    const Tree &tree(std::size_t band) const { return trees_[band]; }

private:
    std::vector<Tree> trees_;

    void collect(const Tree &tree, uint32_t node, const CoastRect &cell, const CoastRect &area,
                 std::vector<CoastRing> &rings) const;
};

} // namespace qz
