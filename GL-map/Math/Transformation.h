#pragma once

#include "Math/Matrix4.h"
#include "Math/Vector3.h"

namespace qz::Transformation {

// Rotation (no translation) from the local Y-up frame at a globe point to the world frame: column 1 is
// east, column 2 up, column 3 south, so a model facing its local -Z faces north. At an exact pole, where
// east is undefined, +X stands in for east.
Matrix4 localFrame(const Vector3 &p);

} // namespace qz::Transformation
