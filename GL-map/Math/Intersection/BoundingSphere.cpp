/*
 * Fits a sphere around points by building two candidates from the same axis extremes and keeping
 * the smaller. Merging spheres reuses that fit on their centres, then widens the radius to cover
 * each whole sphere.
 */
#include "Math/Intersection/BoundingSphere.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qz {

BoundingSphere::BoundingSphere(std::span<const Vector3> positions) {
    if (positions.empty()) {
        return;
    }

    // Whole points are kept, not just coordinates, because the pairs serve as candidate diameters.
    // Seeding from the first point needs the empty check above.
    Vector3 minX = positions[0], maxX = positions[0];
    Vector3 minY = positions[0], maxY = positions[0];
    Vector3 minZ = positions[0], maxZ = positions[0];
    for (const Vector3 &p : positions) {
        if (p.x < minX.x) {
            minX = p;
        }
        if (p.x > maxX.x) {
            maxX = p;
        }
        if (p.y < minY.y) {
            minY = p;
        }
        if (p.y > maxY.y) {
            maxY = p;
        }
        if (p.z < minZ.z) {
            minZ = p;
        }
        if (p.z > maxZ.z) {
            maxZ = p;
        }
    }

    // The starting diameter is the pair farthest apart in full 3D distance; on a tie the earlier
    // axis stays.
    Vector3 diameterMin = minX;
    Vector3 diameterMax = maxX;
    double maxSpan = (maxX - minX).lengthSquared();
    if (const double ySpan = (maxY - minY).lengthSquared(); ySpan > maxSpan) {
        maxSpan = ySpan;
        diameterMin = minY;
        diameterMax = maxY;
    }
    if (const double zSpan = (maxZ - minZ).lengthSquared(); zSpan > maxSpan) {
        diameterMin = minZ;
        diameterMax = maxZ;
    }

    Vector3 ritterCenter = (diameterMin + diameterMax) * 0.5;
    double radiusSquared = (diameterMax - ritterCenter).lengthSquared();
    double ritterRadius = std::sqrt(radiusSquared);

    const Vector3 boxCenter((minX.x + maxX.x) * 0.5, (minY.y + maxY.y) * 0.5, (minZ.z + maxZ.z) * 0.5);
    double boxRadius = 0;

    for (const Vector3 &p : positions) {
        boxRadius = std::max(boxRadius, (p - boxCenter).length());
        const double gSquared = (p - ritterCenter).lengthSquared();
        // Grows just enough to reach p while still covering the old sphere. With centre 0, radius
        // 2 and a point at 4, the radius becomes 3 and the centre 1, spanning -2...4.
        if (gSquared > radiusSquared) {
            const double g = std::sqrt(gSquared);
            ritterRadius = (ritterRadius + g) * 0.5;
            radiusSquared = ritterRadius * ritterRadius;
            const double oldToNew = g - ritterRadius;
            ritterCenter = (ritterCenter * ritterRadius + p * oldToNew) / g;
        }
    }

    // The box radius was measured against every point, so either candidate encloses them all.
    if (ritterRadius < boxRadius) {
        center = ritterCenter;
        radius = ritterRadius;
    } else {
        center = boxCenter;
        radius = boxRadius;
    }
}

BoundingSphere BoundingSphere::fromBoundingSpheres(std::span<const BoundingSphere> spheres) {
    if (spheres.empty()) {
        return {};
    }
    std::vector<Vector3> centers;
    centers.reserve(spheres.size());
    for (const BoundingSphere &s : spheres) {
        centers.push_back(s.center);
    }
    const Vector3 center = BoundingSphere(centers).center;
    double radius = 0;
    for (const BoundingSphere &s : spheres) {
        // The farthest side of each sphere counts: radii 1 at x = 0 and 3 at x = 10 give centre 5
        // and radius max(6, 8) = 8.
        radius = std::max(radius, (s.center - center).length() + s.radius);
    }
    return {center, radius};
}

} // namespace qz
