#pragma once

#include "Math/Constants.h"
#include "Math/LatLon.h"

namespace quorza {

// Where the globe is first seen: over the mid-Atlantic, from three globe radii (height in world
// units, as the camera's lookAt takes it).
inline constexpr qz::LatLon START_VIEW(40.830437, -28.828125, 3 * qz::EARTH_RADIUS);

} // namespace quorza
