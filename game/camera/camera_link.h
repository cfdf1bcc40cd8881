// What the puzzle needs of the orbit camera, in one place.
#pragma once

#include "engine/object.h"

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
// The orbit camera is upside down (past a pole): spawned pieces are turned over.
bool upsideDown();
void setUpsideDown(bool flipped);
// A piece in hand is steered by keys or a gamepad: the arrow keys and the left stick move it,
// so the orbit turns by W A S D and the right stick meanwhile. Set each frame by placement;
// the frame stamp tells a back key that the hand already used it this frame.
void setPieceSteered(bool steered);
bool pieceSteered();
void noteBackTaken();
bool backTakenThisFrame();
// Local Euler angles of the orbit camera's holder (pitch, yaw, roll), degrees in [0, 360).
glm::vec3 holderAngles();
}  // namespace camera_link
