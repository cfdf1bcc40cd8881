// Keeps an orbit view off the board's axes. Looking straight down an axis (from above, below or
// square onto a side) a cube shows one face only and reads as a flat mosaic; a small turn of the
// eye round the orbit's centre brings a second and third face into sight.
#pragma once

#include <glm/gtc/quaternion.hpp>

namespace off_axis {

// The world turn to put after a holder turned by `holder` (the eye sits behind it, along its
// local -Z): it moves the eye away from the nearest axis by about `pushDegrees` (at most 20.7) when
// the eye sits on that axis, less as it leaves it, and not at all from 42.8 degrees off on. The
// push leans to the holder's right and up, so a turn over a pole always passes beside it and the
// view changes smoothly with the holder. No smooth turn can keep every pose off every axis: the one
// left square onto a side lies a little below and beside it. A push of 0 turns nothing.
glm::quat turnFor(const glm::quat& holder, float pushDegrees);

// The angle in degrees between an eye direction and the nearest of the six axes.
float angleFromAxes(const glm::vec3& eye);

}  // namespace off_axis
