/*
 * Plays the game from code by feeding pointer events into the engine's input and running frames
 * through a callback, so that the game handles them as it would a player's. The pointerFor
 * functions turn a board cell into a screen point for the current camera, and holdSlot, moveHeld
 * and releaseHeld use those points for the stages of a drag; dragSlot chains them. legalMoves
 * looks for placements on its own, by trying each open slot, view and cell against the board. A
 * move's pitch and yaw have to be given to setCamera before its drag, since the points depend on
 * the view.
 */
#include "game/scenes/play_driver.h"

#include <cmath>
#include <glm/common.hpp>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/camera/h_camera.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/model/board.h"
#include "game/model/footprints.h"
#include "game/model/shapes.h"
#include "game/model/snap.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/scenes/camera_rig.h"

namespace play {

namespace {
const char* kSlotNames[3] = {names::kSlot1, names::kSlot2, names::kSlot3};

// Looked up afresh on each call, so no pointer outlives a rebuilt scene. Null means there is no
// board to work with.
MainCubeCreate* builder() {
    engine::GameObject* s = engine::find(names::kScript);
    return s ? s->getComponent<MainCubeCreate>() : nullptr;
}

// Takes any k: an index outside the board gives null, just like a missing builder.
engine::GameObject* cellObject(int k) {
    MainCubeCreate* b = builder();
    if (!b || k < 0 || k >= static_cast<int>(b->allCubes->size())) return nullptr;
    return (*b->allCubes)[static_cast<size_t>(k)].get();
}
}  // namespace

std::optional<glm::vec2> slotPoint(int slot) {
    if (slot < 1 || slot > 3) return std::nullopt;
    engine::GameObject* o = engine::find(kSlotNames[slot - 1]);
    if (!o) return std::nullopt;
    const glm::vec3 p = o->transform().position();
    // Slots live in canvas units while the input takes screen pixels, hence the conversion.
    return engine::ui().canvasToScreen({p.x, p.y});
}

std::optional<glm::vec2> pointerForCell(int k) {
    engine::GameObject* cell = cellObject(k);
    engine::Camera* cam = engine::Camera::main();
    if (!cell || !cam) return std::nullopt;
    const glm::vec3 p = cell->transform().position();
    const glm::vec3 toCam = cam->transform().position() - p;
    const glm::vec3 sides[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    glm::vec3 best = sides[0];
    // Picks the side whose normal points most towards the camera. With the camera at (3, 8, 5)
    // from the cell, the dot products peak at 8, so the +y side wins.
    for (const auto& n : sides)
        if (glm::dot(n, toCam) > glm::dot(best, toCam)) best = n;
    const glm::vec3 target = p + best * 0.449f;
    const glm::vec3 s = cam->worldToScreenPoint(target);
    // Zero or negative depth means the point is not in front of the camera, where a projected x
    // and y would mislead.
    if (s.z <= 0) return std::nullopt;
    // Only a point whose cast really meets this cell is any use.
    const engine::RaycastHit hit = engine::raycast(cam->screenPointToRay({s.x, s.y}), 500.0f);
    if (!hit || hit.object.get() != cell) return std::nullopt;
    // The cast runs 80 pixels above the finger, so the finger goes that much lower: a target at
    // (400, 700) needs the finger at (400, 620).
    return glm::vec2(s.x, s.y - 80.0f);
}

std::optional<glm::vec2> pointerForRoot(int k, glm::vec3 grip, int face) {
    engine::Camera* cam = engine::Camera::main();
    const int n = game::session().size();
    // A negative index from faceCell marks a face this board does not have.
    if (!cellObject(k) || !cam || model::faceCell(face, n, 0, 0) < 0) return std::nullopt;
    // A mask with 1 on the face's axis and 0 on the other two, the same for both directions of the
    // normal. Below, the spot keeps its two coordinates in the face and takes the surface's height
    // on the third: with normal (0, 0, -1), spot (1, 2, 5) and surface -1.5 it becomes (1, 2,
    // -1.5).
    const glm::vec3 along = glm::abs(glm::vec3(model::faceNormal(face)));
    const glm::vec3 spot = glm::vec3(model::cellPosition(n, k)) + grip;
    const glm::vec3 onSurface =
        spot * (glm::vec3(1.0f) - along) + along * model::faceSurface(n, face);
    const glm::vec3 s = cam->worldToScreenPoint(onSurface);
    // A point just off the screen is still where a scripted pointer can hold the piece.
    if (s.z <= 0) return std::nullopt;
    return glm::vec2(s.x, s.y);
}

namespace {
// Where this pointer holds the piece in hand with its root over cell k: a finger's cast rides
// above it onto the cell, the mouse holds the piece's middle.
std::optional<glm::vec2> pointFor(int k, Pointer with) {
    if (with == Pointer::Touch) return pointerForCell(k);
    engine::GameObject* s = engine::find(names::kScript);
    auto* control = s ? s->getComponent<MainControl>() : nullptr;
    // With no piece in hand there is no grip to work from, so the plain cell point has to do.
    if (!control || !control->pieceInHand()) return pointerForCell(k);
    return pointerForRoot(k, control->heldGrip(), control->currentColorPlane());
}
}  // namespace

void setCamera(float pitch, float yaw) {
    if (H_camera* c = boardCamera()) c->SetRotationNow(pitch, yaw);
}

bool holdSlot(const std::function<void()>& frame, int slot, int cell, Pointer with) {
    const auto from = slotPoint(slot);
    auto to = pointerForCell(cell);
    // Both points are settled before anything is pressed, so a false result leaves the input
    // untouched.
    if (!from || !to) return false;
    auto& in = engine::input();
    const bool touch = with == Pointer::Touch;
    if (touch) {
        in.touchDown(0, *from);
    } else {
        in.mouseMoveTo(*from);
        in.mouseButton(0, true);
    }
    // The press has to be handled first: until this frame has run, no piece is in hand and
    // pointFor cannot read its grip.
    frame();
    // The piece now in hand says where the mouse must hold it.
    if (const auto held = pointFor(cell, with)) to = held;
    if (touch)
        in.touchMove(0, *to);
    else
        in.mouseMoveTo(*to);
    frame();
    frame();
    return true;
}

bool moveHeld(const std::function<void()>& frame, int cell, Pointer with) {
    // Refuses a hidden cell for the mouse as well as for touch. It also means that the fallback
    // two lines down has a point to give.
    if (!pointerForCell(cell)) return false;
    auto to = pointFor(cell, with);
    if (!to) to = pointerForCell(cell);
    if (with == Pointer::Touch)
        engine::input().touchMove(0, *to);
    else
        engine::input().mouseMoveTo(*to);
    frame();
    return true;
}

void releaseHeld(const std::function<void()>& frame, Pointer with) {
    if (with == Pointer::Touch)
        engine::input().touchUp(0);
    else
        engine::input().mouseButton(0, false);
    frame();  // the release is handled in this frame; the line check runs in the next
}

bool dragSlot(const std::function<void()>& frame, int slot, int cell, Pointer with) {
    if (!holdSlot(frame, slot, cell, with)) return false;
    // One more frame of rest before letting go. With the press, the two frames after the move and
    // the release, a drag takes five frames.
    frame();
    releaseHeld(frame, with);
    return true;
}

namespace {
// The middle of the box around the turned piece, measured from its root. Three cells in a row,
// (0,0), (0,1) and (0,2), unturned, have offsets from x 0 to x 2, so the grip is (1, 0, 0).
// Rounding removes the small errors the rotation leaves.
glm::vec3 gripOf(const std::vector<glm::ivec2>& cells, const glm::quat& rot) {
    glm::vec3 lo{1e9f}, hi{-1e9f};
    for (const glm::ivec2 rc : cells) {
        const glm::vec3 off = glm::round(rot * glm::vec3(float(rc.y), -float(rc.x), 0.0f));
        lo = glm::min(lo, off);
        hi = glm::max(hi, off);
    }
    return cells.empty() ? glm::vec3(0.0f) : (lo + hi) * 0.5f;
}
}  // namespace

std::vector<Move> legalMoves() {
    std::vector<Move> out;
    MainCubeCreate* b = builder();
    // A busy board also gives an empty list, so an empty result does not by itself mean that the
    // game is lost.
    if (!b || b->busy()) return out;
    const int n = b->cubeSize;
    for (int s = 1; s <= 3; ++s) {
        engine::GameObject* so = engine::find(kSlotNames[s - 1]);
        auto* sb = so ? so->getComponent<SwipeButton>() : nullptr;
        if (!sb || sb->didUsed() || !sb->currentObject()) continue;
        const auto cells = shapes::cellsOf(sb->shapeOfCurrent());
        for (const footprints::View& v : footprints::views()) {
            glm::vec3 euler;
            const int face = footprints::faceOf(v, &euler);
            // In a colour game a piece may go only on the face whose number equals the slot's
            // colour id.
            if (game::session().colour() && face != sb->randomColorId()) continue;
            const glm::quat rot = engine::quatFromEuler(euler);
            for (int k = 0; k < n * n * n; ++k) {
                const glm::ivec3 root = model::cellPosition(n, k);
                // The root has to lie on the chosen face, which rules out inner cells and those of
                // other faces.
                if (!model::onFace(n, face, root)) continue;
                // The values follow the member order of Move. covers starts empty and grows cell
                // by cell below.
                Move m{s, v.pitch, v.yaw, k, {}, face, gripOf(cells, rot)};
                bool ok = true;
                for (const glm::ivec2 rc : cells) {
                    // Shape cells are (row, column) with rows running downwards: row 2, column 1
                    // is the offset (1, -2, 0) before the turn.
                    const glm::vec3 off = rot * glm::vec3(float(rc.y), -float(rc.x), 0.0f);
                    const glm::ivec3 q = root + glm::ivec3(glm::round(off));
                    // Must come before the lookup below, so that an index is worked out only for a
                    // cell on the board.
                    if (!model::insideBoard(n, q)) {
                        ok = false;
                        break;
                    }
                    if (game::session().board.occupied(model::cellIndex(n, q))) {
                        ok = false;
                        break;
                    }
                    m.covers.push_back(model::cellIndex(n, q));
                }
                // One bad cell drops the whole move, along with the covers gathered so far.
                if (ok) out.push_back(m);
            }
        }
    }
    return out;
}

}  // namespace play
