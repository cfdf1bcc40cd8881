// What the puzzle needs of the orbit camera, in one place.
#pragma once

#include "engine/object.h"
#include "game/camera/orbit_flags.h"

namespace camera_link {
// Switches the orbit camera on or off.
void setOrbitEnabled(bool enabled);
// Aims the orbit camera at the board's centre object and sets its view for the board's size:
// the field of view, and a distance at which the board looks as big as it would at `zoom` in
// the old wide view; the nearest zoom follows, so a zoomed-in board never swells.
void aimAtBoard(engine::GameObject* centre, float zoom, int boardSize);
// The vertical field of view for a board of this size: narrow, so near cubes keep their size;
// seen from aimAtBoard's distance at any angle the board fits a portrait (9:16) screen.
float fieldOfViewFor(int boardSize);
// Local Euler angles of the orbit camera's holder (pitch, yaw, roll), degrees in [0, 360).
glm::vec3 holderAngles();
// The way the player looks at the board: a unit vector from the camera to the board's centre,
// in the board's own axes, with every swing of the camera in it. (0, 0, 1) without a camera.
glm::vec3 viewDirection();
}  // namespace camera_link
