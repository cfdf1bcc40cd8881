// What the orbit camera and the hand tell each other each frame; kept apart from camera_link so
// the camera can set them without reaching up to the puzzle's view of it.
#pragma once

namespace camera_link {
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
}  // namespace camera_link
