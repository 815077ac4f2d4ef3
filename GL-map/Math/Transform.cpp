/*
 * Caches a node's local matrix and normal matrix behind two dirty flags. Setters only mark the
 * local matrix stale; the next read rebuilds it and in turn marks the normal matrix stale. Parent
 * matrices are multiplied in on each read, so a change in an ancestor needs no notification to its
 * children.
 */
#include "Math/Transform.h"

#include <cmath>

namespace qz {

void Transform::setPos(const Vector3 &pos) {
    // An equal value leaves the flag alone, so a matrix installed by setMatrix survives such a
    // call.
    if (pos != pos_) {
        pos_ = pos;
        matrixNeedsUpdate_ = true;
    }
}

void Transform::setRot(const Quaternion &rot) {
    if (rot != rot_) {
        rot_ = rot;
        matrixNeedsUpdate_ = true;
    }
}

void Transform::setScale(const Vector3 &scale) {
    if (scale != scale_) {
        scale_ = scale;
        matrixNeedsUpdate_ = true;
    }
}

void Transform::updateLocalMatrix() const {
    if (!matrixNeedsUpdate_) {
        return;
    }
    // Translation * rotation * scale, composed directly: the rotation's columns scaled, the
    // translation beside them. Markers rebuild this for thousands of transforms a frame.
    matrix_ = Matrix4::fromQuaternion(rot_);
    matrix_.m11 *= scale_.x;
    matrix_.m12 *= scale_.x;
    matrix_.m13 *= scale_.x;
    matrix_.m21 *= scale_.y;
    matrix_.m22 *= scale_.y;
    matrix_.m23 *= scale_.y;
    matrix_.m31 *= scale_.z;
    matrix_.m32 *= scale_.z;
    matrix_.m33 *= scale_.z;
    matrix_.m41 = pos_.x;
    matrix_.m42 = pos_.y;
    matrix_.m43 = pos_.z;
    normalMatrixNeedsUpdate_ = true;
    matrixNeedsUpdate_ = false;
}

Matrix4 Transform::matrix() const {
    updateLocalMatrix();
    if (const auto parent = parent_.lock()) {
        // The parent stands on the left so that its transform applies after the local one; the
        // recursion climbs to the root.
        return parent->matrix() * matrix_;
    }
    return matrix_;
}

Matrix3 Transform::normalMatrix() const {
    // Without this a read straight after a change would see the previous local matrix.
    updateLocalMatrix();
    if (normalMatrixNeedsUpdate_) {
        // The inverse transpose keeps normals perpendicular to surfaces under non-uniform scale,
        // which the plain matrix would not.
        normalMatrix_ = Matrix3(matrix_).transpose().inverse();
        normalMatrixNeedsUpdate_ = false;
    }
    return normalMatrix_;
}

void Transform::setMatrix(const Matrix4 &matrix) {
    matrix_ = matrix;
    // Clearing the flag stops updateLocalMatrix from overwriting the given matrix with one
    // composed from pos, rot and scale.
    matrixNeedsUpdate_ = false;
    normalMatrixNeedsUpdate_ = true;
}

void Transform::lookAt(const Vector3 &eye, const Vector3 &at, const Vector3 &up) {
    const Matrix4 view = Matrix4::lookAt(eye, at, up);
    setPos({view.m41, view.m42, view.m43});
    setRot(Quaternion::fromRotationMatrix(view));
}

void Transform::rotate(const Vector3 &axis, double angle) {
    const double half = angle / 2;
    // The new rotation goes on the left to act last. Normalising the old one keeps rounding errors
    // from building up over repeated calls; axis must already have unit length.
    rot_ = Quaternion(axis * std::sin(half), std::cos(half)) * rot_.normalized();
    matrixNeedsUpdate_ = true;
}

} // namespace qz
