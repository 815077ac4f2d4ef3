#pragma once

#include "CoastRing.h"

#include <vector>

namespace qz {

// How much of each pixel of a width x height grid the rings cover (0 to 1), filled by the
// even-odd rule and antialiased: SUBSAMPLES rows per pixel, each crossing pixels with exact
// fractional ends. Ring points are in pixels (x right, y down, pixel (i, j) spans [i, i+1) x
// [j, j+1)); anything outside the grid is ignored, but rings must be whole where they cross it.
class CoverageRaster {
public:
    static constexpr int SUBSAMPLES = 4;

    CoverageRaster(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    void fill(const std::vector<CoastRing> &rings);
    float at(int x, int y) const { return coverage_[std::size_t(y) * width_ + x]; }
    const std::vector<float> &coverage() const { return coverage_; }

private:
    int width_, height_;
    std::vector<float> coverage_;
};

} // namespace qz
