// What the puzzle needs of the orbit camera, in one place.
#pragma once

#include "engine/object.h"

namespace camera_link {
// Switches the orbit camera on or off.
void setOrbitEnabled(bool enabled);
// Aims the orbit camera at the board's centre object, sets the starting zoom, and widens the
// view to the board's size.
void aimAtBoard(engine::GameObject* centre, float zoom, int boardSize);
// The vertical field of view at which a board of this size, seen from the builder's distance
// at any angle, fits the width of a portrait (9:16) screen with a little room.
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
