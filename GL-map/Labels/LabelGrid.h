#pragma once

#include "Math/Vector2.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qz {

class MapLabel;

// A screen grid for finding overlapping labels: each label is listed in every cell its occlusion
// rectangle touches, so only labels that share a cell are compared.
class LabelGrid {
public:
    using LabelPair = std::pair<std::shared_ptr<MapLabel>, std::shared_ptr<MapLabel>>;

    // `size` is the viewport in points; `numCells` cells across and down (may be fractional; the
    // grid has the whole part of each).
    LabelGrid(const Vector2 &size, const Vector2 &numCells);

    // Lists the label in the cells it touches (rectangles off screen go to the border cells); false
    // when it claims no area.
    bool insert(const std::shared_ptr<MapLabel> &label);
    // Inserts the labels in order and returns each overlapping pair once, in cell order. Every label
    // keeps in its `hash` the key of the last pair it was compared in.
    std::vector<LabelPair> collidingPairs(const std::vector<std::shared_ptr<MapLabel>> &labels);

    const Vector2 &size() const { return size_; }
    const Vector2 &cellSize() const { return cellSize_; }
    const Vector2 &numCells() const { return numCells_; }
    const std::vector<std::vector<int>> &grid() const { return grid_; }
    const std::vector<std::shared_ptr<MapLabel>> &labels() const { return labels_; }

private:
    Vector2 size_;
    Vector2 cellSize_;
    Vector2 numCells_;
    Vector2 padding_;
    std::vector<std::vector<int>> grid_;
    std::vector<std::shared_ptr<MapLabel>> labels_;
    std::unordered_set<std::int64_t> hashPairs_;
};

} // namespace qz
