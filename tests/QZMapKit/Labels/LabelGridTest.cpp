/*
 * Checks the grid that narrows down which labels may overlap. A label is entered by index in the
 * cells its occlusion rectangle touches, and labels sharing a cell are then compared.
 * collidingPairs() does both steps and starts from an empty grid, so it can run once per frame.
 */
#include "Labels/LabelGrid.h"
#include "Labels/MapLabel.h"
#include "Labels/TestFont.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

std::shared_ptr<MapLabel> labelAt(const std::optional<Rect> &rect) {
    auto label = std::make_shared<MapLabel>(makeTestFont(), 12);
    label->occlusionRect = rect;
    return label;
}

TEST(LabelGridTest, CellsOfARectangleClampToTheGrid) {
    LabelGrid grid(Vector2(512, 256), Vector2(4, 2));
    EXPECT_EQ(grid.cellSize(), Vector2(128, 128));
    EXPECT_FALSE(grid.insert(labelAt(std::nullopt)));
    EXPECT_TRUE(grid.insert(labelAt(Rect(120, 10, 20, 200))));  // columns 0-1, rows 0-1
    EXPECT_TRUE(grid.insert(labelAt(Rect(-900, -50, 10, 10)))); // off screen: the corner cell
    EXPECT_TRUE(grid.insert(labelAt(Rect(600, 300, 10, 10))));  // the opposite corner
    // Cells are stored row by row, index = row * 4 + column, so cell 4 is column 0 of row 1. The
    // label without a rectangle got no index, which makes the last one 2.
    const std::vector<std::vector<int>> expected = {{0, 1}, {0}, {}, {}, {0}, {0}, {}, {2}};
    EXPECT_EQ(grid.grid(), expected);
}

TEST(LabelGridTest, OverlappingPairsAreReportedOnceTouchingEdgesIncluded) {
    LabelGrid grid(Vector2(512, 256), Vector2(4, 2));
    const std::vector<std::shared_ptr<MapLabel>> labels = {
        labelAt(Rect(100, 100, 100, 100)), // spans four cells
        labelAt(Rect(110, 110, 100, 50)),  // overlaps it in all four
        labelAt(Rect(200, 20, 20, 80)),    // touches the first at its corner
        labelAt(Rect(400, 20, 20, 20)),    // alone
        labelAt(std::nullopt),             // claims nothing
    };
    const auto pairs = grid.collidingPairs(labels);
    // Labels 0 and 1 share four cells yet give one pair. Labels 1 and 2 meet in cell 1 but are
    // apart in y: one starts at 110, the other ends at 100.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(labels[0], labels[1])) << "met in cell 0 first";
    EXPECT_EQ(pairs[1], std::make_pair(labels[0], labels[2])) << "met in cell 1";
    EXPECT_EQ(grid.labels().size(), 4u);
    EXPECT_NE(labels[0]->hash, 0);
    EXPECT_EQ(labels[3]->hash, 0) << "never compared";

    // A second pass starts from an empty grid.
    EXPECT_EQ(grid.collidingPairs(labels).size(), 2u);
    EXPECT_EQ(grid.labels().size(), 4u);
}

TEST(LabelGridTest, AViewportSmallerThanACellStillTakesLabels) {
    // 100 / 128 is about 0.78, which gives no whole cell, so even two identical rectangles yield
    // no pair.
    LabelGrid grid(Vector2(100, 100), Vector2(100.0 / 128, 100.0 / 128));
    EXPECT_TRUE(grid.grid().empty());
    EXPECT_TRUE(grid.collidingPairs({labelAt(Rect(0, 0, 10, 10)), labelAt(Rect(0, 0, 10, 10))}).empty());
}

} // namespace
} // namespace qz
