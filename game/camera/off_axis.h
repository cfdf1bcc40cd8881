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
// down ones, if that is more), which turnFor alone cannot. Within twice that of an axis the eye is
// moved out, to the rim at the axis and not at all at the edge, on the side where it lies. The
// side is remembered and follows the eye's own motion at a bounded pace, so an eye passing
// through the axis swings round the rim with it instead of jumping across, and has caught up by
// the edge, so leaving never jumps either. Eyes given in turn are taken as one motion.
class Keeper {
  public:
    // `lean`: the side to take when the eye starts exactly on an axis.
    glm::vec3 keep(const glm::vec3& eye, float closest, float poleClosest, const glm::vec3& lean);
    // For a view set at once: the next eye is taken where it is, with no motion before it.
    void reset() {
        axis_ = side_ = glm::vec3(0.0f);
        seen_ = false;
    }

  private:
    glm::vec3 axis_{0.0f};  // the axis the eye is moved off, or zero
    glm::vec3 side_{0.0f};  // unit, square to axis_: on which side
    glm::vec3 last_{0.0f};  // the eye of the last call
    bool seen_ = false;
};

// The camera's world turn for an eye at `eye` (unit, from the centre) looking at the centre that
// never rolls the view, however the eye was swung: near the poles the screen keeps the holder's
// right, so a vertical drag only ever tumbles the board; from lower down (under 54 degrees up or
// down, clear of a Keeper's 18 degrees round the poles) the screen's right is level, so the
// board stands upright. For the holder's own eye it is `holder`.
glm::quat lookFrom(const glm::vec3& eye, const glm::quat& holder);

}  // namespace off_axis
