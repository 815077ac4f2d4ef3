/*
 * Holds the projection settings and the values derived from them. Setters for viewport size, near
 * and far mark the frustum dirty themselves, and update then recomputes bounds, angles and
 * matrices together; until it runs, the getters return the previous results.
 */
#pragma once

#include "Math/Constants.h"
#include "Math/Intersection/CullingVolume.h"
#include "Math/Matrix4.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace qz {

// The camera's projection: a symmetric perspective whose field of view spans the shorter side.
class MapCameraFrustum {
public:
    explicit MapCameraFrustum(const Vector2 &viewportSize);

    // Bounds of the view on the near plane, in world units; zero before the first update.
    double left() const { return left_; }
    double right() const { return right_; }
    double top() const { return top_; }
    double bottom() const { return bottom_; }
    const Vector2 &offset() const { return offset_; }
    // Does not mark the frustum dirty; call markAsDirty for the bounds to follow.
    void setOffset(const Vector2 &offset) { offset_ = offset; }

    const Vector2 &viewportSize() const { return viewportSize_; }
    // Each side at least 1 point.
    void setViewportSize(const Vector2 &size);
    double maxViewportSize() const { return maxViewportSize_; }
    double aspectRatio() const { return aspectRatio_; }

    double defaultNear() const { return defaultNear_; }
    double defaultFar() const { return defaultFar_; }
    double near() const { return near_; }
    void setNear(double near);
    double far() const { return far_; }
    void setFar(double far);

    double fov() const { return fov_; }
    // In radians. Needs markAsDirty as well to take effect.
    void setFov(double fov) { fov_ = fov; }
    double fovY() const { return fovY_; }
    // Overwritten at the next rebuild, which derives both angles from fov and the aspect ratio.
    void setFovY(double fovY) { fovY_ = fovY; }
    double fovX() const { return fovX_; }
    void setFovX(double fovX) { fovX_ = fovX; }

    const Matrix4 &projectionMatrix() const { return projectionMatrix_; }
    // The host imposes the augmented-reality projection through this.
    void setProjectionMatrix(const Matrix4 &matrix) { projectionMatrix_ = matrix; }
    // Takes viewport points, origin top-left, to clip space.
    const Matrix4 &orthographicMatrix() const { return orthographicMatrix_; }
    const Matrix4 &pixelOrthographicMatrix() const { return pixelOrthographicMatrix_; }

    void markAsDirty() { dirtyMatrices_ = true; }
    // Returns at once when nothing is dirty, so calling it every frame is cheap.
    void update();
    CullingVolume computeCullingVolume(const Vector3 &position, const Vector3 &direction, const Vector3 &up);

private:
    double left_ = 0;
    double right_ = 0;
    double top_ = 0;
    double bottom_ = 0;
    Vector2 offset_;
    Vector2 viewportSize_;
    double defaultNear_ = 0.01;
    double defaultFar_ = 4 * EARTH_RADIUS;
    // Initialised from the defaults, which must therefore stay declared above.
    double near_ = defaultNear_;
    double far_ = defaultFar_;
    double fov_ = 60 * DEG2RAD;
    double fovY_ = 0;
    double fovX_ = 0;
    double aspectRatio_ = 0;
    // Starts set so that the first update builds everything.
    bool dirtyMatrices_ = true;
    double maxViewportSize_ = 0;
    Matrix4 projectionMatrix_ = Matrix4::identity();
    Matrix4 orthographicMatrix_ = Matrix4::identity();
    Matrix4 pixelOrthographicMatrix_ = Matrix4::identity();
};

} // namespace qz
