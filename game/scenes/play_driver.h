// Drives the real game through its real input path, as a player's finger would: used by the
// script runner and by the tests that play whole games.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "engine/harness.h"

namespace play {

// Screen pixels (bottom-left origin) of slot i's centre, i = 1..3.
std::optional<glm::vec2> slotPoint(int slot);
// The finger position whose cast, 80 pixels above it, meets the centre of the camera-facing
// side of cell k; nothing when the cell is off screen or hidden behind another object.
std::optional<glm::vec2> pointerForCell(int cell);
// The mouse position that holds a piece, gripped at `grip` from its root, with the root over
// cell k of `face` (the piece's middle over the face's surface); nothing behind the camera.
std::optional<glm::vec2> pointerForRoot(int cell, glm::vec3 grip, int face);
// Turns the board camera to this pitch and heading at once (no smoothing).
void setCamera(float pitch, float yaw);

enum class Pointer { Mouse, Touch };

// Runs the frames of one drag: press slot i, move so the piece's root is over cell k (the
// cell under a finger's cast; the mouse holds the piece's middle), hold two frames, release. The
// line check of the drop runs in the frame after. False when a point could not be found (nothing is
// pressed).
bool dragSlot(const std::function<void()>& frame, int slot, int cell,
              Pointer with = Pointer::Mouse);
inline bool dragSlot(engine::Harness& h, int slot, int cell, Pointer with = Pointer::Mouse) {
    return dragSlot([&h] { h.frames(1); }, slot, cell, with);
}

// Presses slot i and moves the pointer over cell k, leaving the piece in hand (two frames
// after the move, so the piece stands where it was taken). False as dragSlot.
bool holdSlot(const std::function<void()>& frame, int slot, int cell,
              Pointer with = Pointer::Mouse);
// Moves the pointer that holds a piece over cell k and lets it rest one frame there.
bool moveHeld(const std::function<void()>& frame, int cell, Pointer with = Pointer::Mouse);
// Lets go of a held piece: the release is handled in this frame.
void releaseHeld(const std::function<void()>& frame, Pointer with = Pointer::Mouse);

// A legal move for the offered shapes, found the way a player would: a slot, a camera angle
// that turns the piece onto a face, and the cell under the piece's root.
struct Move {
    int slot;
    float pitch, yaw;
    int cell;
    std::vector<int> covers;  // cells the piece will occupy
    int face;                 // the face the view turns the piece onto
    glm::vec3 grip;           // where a mouse holds the piece, from its root
};
std::vector<Move> legalMoves();

}  // namespace play
