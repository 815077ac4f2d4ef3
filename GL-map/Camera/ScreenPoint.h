#pragma once

#include "Math/Vector2.h"
#include "Math/Vector4.h"

namespace qz {

// A clip-space point in points of a viewport of `size`, origin top-left.
inline Vector2 screenPointOfClipPoint(const Vector4 &clip, const Vector2 &size) {
    return Vector2((clip.x / clip.w + 1) * 0.5 * size.x, (1 - (clip.y / clip.w + 1) * 0.5) * size.y);
}

} // namespace qz
