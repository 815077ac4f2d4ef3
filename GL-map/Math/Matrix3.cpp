/*
 * Defined here because Matrix3.h only forward-declares Matrix4, whose header includes it.
 */
#include "Math/Matrix3.h"

#include "Math/Matrix4.h"

namespace qz {

Matrix3::Matrix3(const Matrix4 &m) : Matrix3(m.rotation()) {}

} // namespace qz
