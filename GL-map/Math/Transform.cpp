#include "Math/Transform.h"

#include <cmath>

namespace qz {

void Transform::setPos(const Vector3 &pos) {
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
    matrix_ = Matrix4::fromTranslation(pos_) * Matrix4::fromQuaternion(rot_) * Matrix4::fromScale(scale_);
    normalMatrixNeedsUpdate_ = true;
    matrixNeedsUpdate_ = false;
}

Matrix4 Transform::matrix() const {
    updateLocalMatrix();
    if (const auto parent = parent_.lock()) {
        return parent->matrix() * matrix_;
    }
    return matrix_;
}

Matrix3 Transform::normalMatrix() const {
    // Without this a read straight after a change would see the previous local matrix.
    updateLocalMatrix();
    if (normalMatrixNeedsUpdate_) {
        normalMatrix_ = Matrix3(matrix_).transpose().inverse();
        normalMatrixNeedsUpdate_ = false;
    }
    return normalMatrix_;
}

void Transform::setMatrix(const Matrix4 &matrix) {
    matrix_ = matrix;
    matrixNeedsUpdate_ = false;
}

void Transform::lookAt(const Vector3 &eye, const Vector3 &at, const Vector3 &up) {
    const Matrix4 view = Matrix4::lookAt(eye, at, up);
    setPos({view.m41, view.m42, view.m43});
    setRot(Quaternion::fromRotationMatrix(view));
}

void Transform::rotate(const Vector3 &axis, double angle) {
    const double half = angle / 2;
    rot_ = Quaternion(axis * std::sin(half), std::cos(half)) * rot_.normalized();
    matrixNeedsUpdate_ = true;
}

} // namespace qz
