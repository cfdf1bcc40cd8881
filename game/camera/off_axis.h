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

// Holds an eye direction at least `closest` degrees off every axis (`poleClosest` off the up and
// down ones, if that is more), which turnFor alone cannot:
// inside that cone round an axis the eye is put on its rim, on the side where it lies. The side
// is remembered, and while the eye is deep in the cone it turns at most `turnDegrees` a call, so
// an eye that passes through the axis swings round the rim instead of jumping across it; near the
// rim it follows the eye freely, so leaving the cone never jumps either.
class Keeper {
  public:
    glm::vec3 keep(const glm::vec3& eye, float closest, float poleClosest, const glm::vec3& lean,
                   float turnDegrees);
    // Forgets the side: the next eye in a cone is put on the rim where it lies.
    void reset() { axis_ = side_ = glm::vec3(0.0f); }

  private:
    glm::vec3 axis_{0.0f};  // the axis whose rim holds the eye, or zero
    glm::vec3 side_{0.0f};  // unit, square to axis_: where on the rim
};

// The camera's world turn for an eye at `eye` (unit, from the centre) looking at the centre that
// never rolls the view, however the eye was swung: near the poles the screen keeps the holder's
// right, so a vertical drag only ever tumbles the board; from lower down (under 48 degrees up or
// down, where turnFor works round the sides) the screen's right is level, so the board stands
// upright. For the holder's own eye it is `holder`.
glm::quat lookFrom(const glm::vec3& eye, const glm::quat& holder);

}  // namespace off_axis
