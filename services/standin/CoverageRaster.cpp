/*
 * Turns closed rings into antialiased pixel coverage by scanning sub-rows. fill walks the edges
 * twice, first counting crossings per sub-row and then storing them, sorts each sub-row's
 * crossings and adds the spans between pairs to the pixel row. Both walks must visit the same
 * edges with the same ranges, or crossings would land in another row's bucket.
 */
#include "CoverageRaster.h"

#include <algorithm>
#include <cmath>

namespace qz {

CoverageRaster::CoverageRaster(int width, int height)
    : width_(width), height_(height), coverage_(std::size_t(width) * height, 0.0f) {}

void CoverageRaster::fill(const std::vector<CoastRing> &rings) {
    const int rows = height_ * SUBSAMPLES;
    // The sub-rows an edge crosses: sample rows at y = (k + 0.5) / SUBSAMPLES, y0 <= y < y1.
    auto rowRange = [rows](double y0, double y1) {
        // With 4 sub-rows per pixel, an edge from y 0.3 to 1.1 crosses sub-rows 1 to 3 (0.375,
        // 0.625, 0.875). The half-open range counts a vertex shared by two edges once, which keeps
        // crossings paired.
        int first = std::max(0, int(std::ceil(y0 * SUBSAMPLES - 0.5)));
        int end = std::min(rows, int(std::ceil(y1 * SUBSAMPLES - 0.5)));
        return std::pair(first, end);
    };
    auto forEachEdge = [&rings](auto &&visit) {
        for (const CoastRing &ring : rings)
            for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
                if (ring[j].y != ring[i].y)
                    visit(ring[j].y < ring[i].y ? ring[j] : ring[i],
                          ring[j].y < ring[i].y ? ring[i] : ring[j]);
    };

    // Crossings bucketed by sub-row: count, then place.
    std::vector<uint32_t> start(std::size_t(rows) + 1, 0);
    forEachEdge([&](const Vector2 &a, const Vector2 &b) {
        auto [first, end] = rowRange(a.y, b.y);
        for (int k = first; k < end; ++k)
            ++start[k + 1];
    });
    // Counts of 2, 0 and 4 become starts of 0, 2, 2 and 6.
    for (int k = 0; k < rows; ++k)
        start[k + 1] += start[k];
    std::vector<float> crossings(start.back());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    forEachEdge([&](const Vector2 &a, const Vector2 &b) {
        auto [first, end] = rowRange(a.y, b.y);
        double slope = (b.x - a.x) / (b.y - a.y);
        for (int k = first; k < end; ++k)
            crossings[next[k]++] = float(a.x + ((k + 0.5) / SUBSAMPLES - a.y) * slope);
    });

    const float weight = 1.0f / SUBSAMPLES;
    for (int k = 0; k < rows; ++k) {
        // Indices, not iterators: a row without crossings has no valid iterator past its begin.
        std::sort(crossings.begin() + start[k], crossings.begin() + start[k + 1]);
        float *row = coverage_.data() + std::size_t(k / SUBSAMPLES) * width_;
        for (uint32_t c = start[k]; c + 1 < start[k + 1]; c += 2) {
            // Clamping crossings outside the grid, rather than dropping them, keeps the pairs
            // intact: -3 to 2.25 fills pixels 0 and 1 and a quarter of pixel 2.
            float x0 = std::clamp(crossings[c], 0.0f, float(width_));
            float x1 = std::clamp(crossings[c + 1], 0.0f, float(width_));
            if (x1 <= x0)
                continue;
            int i0 = int(x0), i1 = int(x1);
            if (i0 == i1) {
                row[i0] += (x1 - x0) * weight;
                continue;
            }
            row[i0] += (i0 + 1 - x0) * weight;
            for (int i = i0 + 1; i < i1; ++i)
                row[i] += weight;
            if (i1 < width_)
                row[i1] += (x1 - i1) * weight;
        }
    }
    // coverage_ is not cleared first, so separate fills add up, capped here.
    for (float &c : coverage_)
        c = std::min(c, 1.0f);
}

} // namespace qz
