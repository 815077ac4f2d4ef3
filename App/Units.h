#pragma once

namespace quorza {

// The service sends feet, knots and feet per minute; the globe works in metres.
constexpr double FEET_TO_METRES = 0.3048;
constexpr double METRES_TO_FEET = 3.28084;
constexpr double KNOTS_TO_METRES_PER_SECOND = 0.514444444;
constexpr double FEET_PER_MINUTE_TO_METRES_PER_SECOND = FEET_TO_METRES / 60;

} // namespace quorza
