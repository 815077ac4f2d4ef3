#pragma once

#include "Math/Vector3.h"

namespace qz {

// A directional light; the map moves the sun every frame and the renderer copies it into the
// camera uniforms.
class Light {
public:
    const Vector3 &position() const { return position_; }
    void setPosition(const Vector3 &position) { position_ = position; }
    const Vector3 &direction() const { return direction_; }
    void setDirection(const Vector3 &direction) { direction_ = direction; }

private:
    Vector3 position_;
    Vector3 direction_;
};

} // namespace qz
