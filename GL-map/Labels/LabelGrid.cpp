#include "Labels/LabelGrid.h"

#include "Labels/MapLabel.h"

#include <algorithm>

namespace qz {

namespace {

// A fixed seed, so that of two equal labels the same one wins on every run and every frame.
constexpr std::uint64_t HASH_SEED = 0x51A7E5EEDull;

// A hash of an index (the splitmix64 finaliser).
std::uint64_t indexHash(int index) {
    std::uint64_t z = HASH_SEED + std::uint64_t(index) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The pair key: the first hash in the high half, or-ed with the whole second (not masked).
std::int64_t pairKey(std::uint64_t first, std::uint64_t second) {
    return std::int64_t((first << 32) | second);
}

// Int(value) clamped to [lo, hi]; far-off or undefined screen positions land in the border cells.
int clampedCell(double value, int lo, int hi) {
    if (!(value > lo))
        return lo;
    return value >= hi ? hi : static_cast<int>(value);
}

} // namespace

LabelGrid::LabelGrid(const Vector2 &size, const Vector2 &numCells)
    : size_(size), cellSize_(size.x / numCells.x, size.y / numCells.y), numCells_(numCells),
      grid_(std::size_t(std::max(0, int(numCells.x)) * std::max(0, int(numCells.y)))) {}

bool LabelGrid::insert(const std::shared_ptr<MapLabel> &label) {
    if (!label->occlusionRect)
        return false;
    const Rect &r = *label->occlusionRect;
    const int nx = int(numCells_.x), ny = int(numCells_.y);
    const int index = int(labels_.size());
    labels_.push_back(label);
    if (nx < 1 || ny < 1)
        return true;
    const int firstColumn = clampedCell(r.origin.x / cellSize_.x, 0, nx - 1);
    const int endColumn = clampedCell((r.origin.x + r.size.x) / cellSize_.x + 1, 1, nx);
    const int firstRow = clampedCell(r.origin.y / cellSize_.y, 0, ny - 1);
    const int endRow = clampedCell((r.origin.y + r.size.y) / cellSize_.y + 1, 1, ny);
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < endColumn; ++column)
            grid_[std::size_t(column + nx * row)].push_back(index);
    return true;
}

std::vector<LabelGrid::LabelPair>
LabelGrid::collidingPairs(const std::vector<std::shared_ptr<MapLabel>> &labels) {
    labels_.clear();
    hashPairs_.clear();
    for (auto &cell : grid_)
        cell.clear();
    for (const auto &label : labels)
        insert(label);
    std::vector<LabelPair> pairs;
    for (const auto &cell : grid_) {
        for (std::size_t j = 0; j < cell.size(); ++j) {
            MapLabel &a = *labels_[std::size_t(cell[j])];
            const std::uint64_t hashA = indexHash(cell[j]);
            for (std::size_t k = j + 1; k < cell.size(); ++k) {
                MapLabel &b = *labels_[std::size_t(cell[k])];
                const std::uint64_t hashB = indexHash(cell[k]);
                const std::int64_t keyAB = pairKey(hashA, hashB), keyBA = pairKey(hashB, hashA);
                a.hash = keyAB;
                b.hash = keyBA;
                if (a.occlusionRect->intersects(*b.occlusionRect) && !hashPairs_.contains(keyAB) &&
                    !hashPairs_.contains(keyBA)) {
                    hashPairs_.insert(keyAB);
                    hashPairs_.insert(keyBA);
                    pairs.emplace_back(labels_[std::size_t(cell[j])], labels_[std::size_t(cell[k])]);
                }
            }
        }
    }
    return pairs;
}

} // namespace qz
