#pragma once

#include "Math/Matrix3.h"
#include "Math/Matrix4.h"
#include "Math/Quaternion.h"
#include "Math/Vector3.h"

#include <memory>

namespace qz {

// Scene-graph node: translation, then rotation, then scale, under an optional parent.
// Not thread-safe; the owner serialises access with its own lock.
class Transform {
public:
    Transform() = default;

    const Vector3 &pos() const { return pos_; }
    void setPos(const Vector3 &pos);
    const Quaternion &rot() const { return rot_; }
    void setRot(const Quaternion &rot);
    const Vector3 &scale() const { return scale_; }
    void setScale(const Vector3 &scale);

    // Held weakly: a transform whose parent has been released behaves as a root.
    std::shared_ptr<Transform> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<Transform> &parent) { parent_ = parent; }

    bool matrixNeedsUpdate() const { return matrixNeedsUpdate_; }
    void setMatrixNeedsUpdate(bool matrixNeedsUpdate) { matrixNeedsUpdate_ = matrixNeedsUpdate; }

    // The local matrix is cached; the product with the parent's matrix is formed on every read.
    Matrix4 matrix() const;
    // Inverse transpose of the local matrix's upper-left 3x3; the parent is not included.
    Matrix3 normalMatrix() const;

    // Replaces the local matrix until pos, rot or scale changes; they themselves are left as they are.
    void setMatrix(const Matrix4 &matrix);
    // Makes the matrix the view matrix of a camera at eye looking at at.
    void lookAt(const Vector3 &eye, const Vector3 &at, const Vector3 &up);
    // Applies the rotation about axis (not normalised) after the current one.
    void rotate(const Vector3 &axis, double angle);

private:
    void updateLocalMatrix() const;

    Vector3 pos_;
    Quaternion rot_ = Quaternion::identity();
    Vector3 scale_{1, 1, 1};
    std::weak_ptr<Transform> parent_;
    mutable bool matrixNeedsUpdate_ = true;
    mutable Matrix4 matrix_ = Matrix4::identity();
    mutable bool normalMatrixNeedsUpdate_ = true;
    mutable Matrix3 normalMatrix_ = Matrix3::identity();
};

} // namespace qz
