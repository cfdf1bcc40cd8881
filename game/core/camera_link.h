// What the puzzle needs of the orbit camera, in one place.
#pragma once

#include "engine/object.h"

namespace camera_link {
// Switches the orbit camera's input on or off (off while a piece is dragged).
void setOrbitEnabled(bool enabled);
// Aims the orbit camera at the board's centre object and sets the starting zoom.
void aimAtBoard(engine::GameObject* centre, float zoom);
// Local Euler angles of the orbit camera's holder (pitch, yaw, roll), degrees in [0, 360).
glm::vec3 holderAngles();
}  // namespace camera_link
