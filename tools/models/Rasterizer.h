#pragma once

#include "Math/Vector2.h"

#include <algorithm>
#include <cmath>

namespace qz::models {

// Scan conversion of one triangle: shade(x, y, w0, w1, w2) runs for every pixel whose centre lies
// inside (either winding), with the barycentric weights of a, b and c at that centre.
class Rasterizer {
public:
    template <typename Shade>
    static void fill(Vector2 a, Vector2 b, Vector2 c, int width, int height, Shade &&shade) {
        double area = (b - a).cross(c - a);
        if (area == 0)
            return;
        int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        int x1 = std::min(width - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        int y1 = std::min(height - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vector2 p{x + 0.5, y + 0.5};
                double w0 = (c - b).cross(p - b) / area, w1 = (a - c).cross(p - c) / area;
                double w2 = 1 - w0 - w1;
                if (w0 >= 0 && w1 >= 0 && w2 >= 0)
                    shade(x, y, w0, w1, w2);
            }
    }
};

} // namespace qz::models
