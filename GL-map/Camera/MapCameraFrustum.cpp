/*
 * Turns viewport size, field of view and depth range into near-plane bounds and projection
 * matrices, rebuilt lazily behind a dirty flag. computeCullingVolume refreshes them first, then
 * builds six inward-facing planes from the same bounds.
 */
#include "Camera/MapCameraFrustum.h"

#include <algorithm>
#include <cmath>

namespace qz {

MapCameraFrustum::MapCameraFrustum(const Vector2 &viewportSize) {
    setViewportSize(viewportSize);
}

void MapCameraFrustum::setViewportSize(const Vector2 &size) {
    // NaN fails the comparison and becomes 1 too.
    const double width = size.x >= 1 ? size.x : 1;
    const double height = size.y >= 1 ? size.y : 1;
    viewportSize_ = Vector2(width, height);
    maxViewportSize_ = std::max(width, height);
    aspectRatio_ = width / height;
    dirtyMatrices_ = true;
}

void MapCameraFrustum::setNear(double near) {
    if (near != near_) {
        near_ = near;
        dirtyMatrices_ = true;
    }
}

void MapCameraFrustum::setFar(double far) {
    if (far != far_) {
        far_ = far;
        dirtyMatrices_ = true;
    }
}

void MapCameraFrustum::update() {
    // The negated comparison also stops a NaN aspect ratio; the dirty flag then stays set.
    if (!(aspectRatio_ > 0) || !dirtyMatrices_)
        return;
    dirtyMatrices_ = false;

    // The field of view goes to the shorter side. At 1600 by 800 with 60°, fovY becomes about
    // 32.2° and fovX 60°; in portrait fovY is 60° itself.
    fovY_ = aspectRatio_ <= 1 ? fov_ : 2 * std::atan(std::tan(fov_ / 2) / aspectRatio_);
    fovX_ = 2 * std::atan(std::tan(fovY_ / 2) * aspectRatio_);

    const double e = near_ * std::tan(fovY_ / 2);
    left_ = offset_.x - e * aspectRatio_;
    right_ = offset_.x + e * aspectRatio_;
    top_ = offset_.y + e;
    bottom_ = offset_.y - e;

    projectionMatrix_ = Matrix4::perspective(fovY_, aspectRatio_, near_, far_);

    const double w = viewportSize_.x;
    const double h = viewportSize_.y;
    Matrix4 ortho{};
    // Maps x from 0 to w - 1 onto -1 to 1, and y from 0 to h - 1 onto 1 to -1, so the origin is
    // top-left.
    ortho.m11 = 2 / (w - 1);
    ortho.m22 = -2 / (h - 1);
    ortho.m33 = 2 / (far_ - near_);
    ortho.m41 = -1;
    ortho.m42 = 1;
    ortho.m43 = (far_ + near_) / (near_ - far_);
    ortho.m44 = 1;
    orthographicMatrix_ = ortho;
    // The pixel variant passes z through unchanged.
    ortho.m33 = 1;
    ortho.m43 = 0;
    pixelOrthographicMatrix_ = ortho;
}

CullingVolume MapCameraFrustum::computeCullingVolume(const Vector3 &position, const Vector3 &direction,
                                                     const Vector3 &up) {
    update();
    const Vector3 &p = position;
    const Vector3 &d = direction;
    const Vector3 &u = up;
    // Direction and up must be perpendicular unit vectors, or r and the edges built from it are
    // skewed.
    const Vector3 r = d.cross(u);
    const Vector3 nearCenter = p + d * near_;
    const Vector3 farCenter = p + d * far_;

    // Side planes all pass through the eye, which fixes their distance term.
    auto sidePlane = [&p](const Vector3 &normal) {
        return Plane(normal, -normal.dot(p));
    };

    CullingVolume volume;
    volume.planes.reserve(6);
    // Normals point inwards, so a point inside has a positive distance to each plane. The order is
    // near, far, left, right, bottom, top.
    volume.planes.push_back(Plane(d, -d.dot(nearCenter)));
    volume.planes.push_back(Plane(-d, d.dot(farCenter)));
    const Vector3 leftEdge = (r * left_ + nearCenter - p).normalized();
    volume.planes.push_back(sidePlane(leftEdge.cross(u)));
    const Vector3 rightEdge = (r * right_ + nearCenter - p).normalized();
    volume.planes.push_back(sidePlane(u.cross(rightEdge)));
    const Vector3 bottomEdge = (u * bottom_ + nearCenter - p).normalized();
    volume.planes.push_back(sidePlane(r.cross(bottomEdge)));
    const Vector3 topEdge = (u * top_ + nearCenter - p).normalized();
    volume.planes.push_back(sidePlane(topEdge.cross(r)));
    return volume;
}

} // namespace qz
