/*
 * Flags the triangles that take the airline colour. mark() first takes the bounds of the whole
 * list, then has engineShapedPieces() group the triangles into connected pieces and flag them by
 * shape, and last adds those that pass isTailFin() or isEngineName(). One passing test is enough.
 * The size limits are shares of the bounds, so a list holding only part of a model gives other
 * results.
 */
#include "TintRegion.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <unordered_map>

namespace qz::models {

namespace {

Vector3 centroid(const Triangle &t) {
    return (t[0] + t[1] + t[2]) / 3.0;
}

struct DisjointSets {
    std::vector<std::size_t> parent;
    explicit DisjointSets(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    std::size_t find(std::size_t i) {
        // Points each visited entry at its grandparent, which shortens the path for later calls.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) { parent[find(a)] = find(b); }
};

} // namespace

bool TintRegion::isTailFin(const Triangle &triangle, const Bounds &bounds) {
    Vector3 c = centroid(triangle), size = bounds.size();
    // Only the size of normal.x is tested below, so both windings pass.
    Vector3 normal = (triangle[1] - triangle[0]).cross(triangle[2] - triangle[0]).normalized();
    return c.z > bounds.max.z - 0.3 * size.z && c.y > bounds.min.y + 0.45 * size.y &&
           std::abs(c.x - bounds.center().x) < 0.08 * size.x && std::abs(normal.x) > 0.5;
}

bool TintRegion::isEngineName(const std::string &partName) {
    std::string name = partName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // A match anywhere in the name counts: "Left_Engine2" passes through "eng".
    for (const char *word : {"eng", "nacelle", "cowl"})
        if (name.find(word) != std::string::npos)
            return true;
    return false;
}

std::vector<bool> TintRegion::engineShapedPieces(const std::vector<Triangle> &triangles,
                                                 const Bounds &bounds) {
    DisjointSets sets(triangles.size());
    std::unordered_map<Vector3, std::size_t> firstTriangleAt;
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (const Vector3 &p : triangles[i]) {
            // The first triangle at a position stands for it; later ones there join its set, so
            // pieces link through shared corners.
            auto [it, inserted] = firstTriangleAt.try_emplace(p, i);
            if (!inserted)
                sets.join(i, it->second);
        }
    std::unordered_map<std::size_t, Bounds> pieces;
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (const Vector3 &p : triangles[i])
            pieces[sets.find(i)].add(p);
    Vector3 size = bounds.size();
    std::vector<bool> result(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Bounds &piece = pieces[sets.find(i)];
        Vector3 extent = piece.size();
        // In an aircraft 60 wide and 60 long, a piece must be centred more than 6 off the middle
        // and be between 2.4 and 18 long.
        result[i] = std::abs(piece.center().x - bounds.center().x) > 0.1 * size.x &&
                    extent.z > 1.3 * std::max(extent.x, extent.y) && extent.z < 0.3 * size.z &&
                    extent.z > 0.04 * size.z;
    }
    return result;
}

std::vector<bool> TintRegion::mark(const std::vector<Triangle> &triangles,
                                   const std::vector<std::string> &partNames) {
    Bounds bounds;
    for (const Triangle &t : triangles)
        for (const Vector3 &p : t)
            bounds.add(p);
    std::vector<bool> tinted = engineShapedPieces(triangles, bounds);
    // partNames runs parallel to triangles and needs an entry for each.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        tinted[i] = tinted[i] || isTailFin(triangles[i], bounds) || isEngineName(partNames[i]);
    return tinted;
}

} // namespace qz::models
