/*
 * Plays the game through simulated pointer input and works out which moves are open. slotPoint and
 * pointerForCell turn a slot or a board cell into screen pixels; holdSlot, moveHeld and
 * releaseHeld feed those to the engine's input and call the caller's frame function so that the
 * game can react. dragSlot chains a hold and a release. legalMoves reads the board without moving
 * anything; a caller turns the camera to a move's pitch and yaw before dragging to its cell, as
 * pointerForCell works from the current camera.
 */
#include "game/scenes/play_driver.h"

#include <cmath>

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
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/scenes/camera_rig.h"

namespace play {

namespace {
const char* kSlotNames[3] = {names::kSlot1, names::kSlot2, names::kSlot3};

MainCubeCreate* builder() {
    engine::GameObject* s = engine::find(names::kScript);
    return s ? s->getComponent<MainCubeCreate>() : nullptr;
}

// Null when there is no builder or k lies outside the cube list, so callers need not check the
// range themselves.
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
    return engine::ui().canvasToScreen({p.x, p.y});
}

std::optional<glm::vec2> pointerForCell(int k) {
    engine::GameObject* cell = cellObject(k);
    engine::Camera* cam = engine::Camera::main();
    if (!cell || !cam) return std::nullopt;
    const glm::vec3 p = cell->transform().position();
    const glm::vec3 toCam = cam->transform().position() - p;
    // The side that faces the camera is the normal with the largest dot product with the direction
    // to it. With toCam = (3, 5, -9) the products run 3, -3, 5, -5, -9, 9, so (0, 0, -1) wins; on
    // a tie the earlier entry stays.
    const glm::vec3 sides[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    glm::vec3 best = sides[0];
    for (const auto& n : sides)
        if (glm::dot(n, toCam) > glm::dot(best, toCam)) best = n;
    const glm::vec3 target = p + best * 0.449f;
    const glm::vec3 s = cam->worldToScreenPoint(target);
    // A depth of zero or less means the point is not in front of the camera, so its x and y are of
    // no use.
    if (s.z <= 0) return std::nullopt;
    // Only a point whose cast really meets this cell is any use.
    const engine::RaycastHit hit = engine::raycast(cam->screenPointToRay({s.x, s.y}), 500.0f);
    if (!hit || hit.object.get() != cell) return std::nullopt;
    // The pointer goes 80 pixels under the point that was tested: a side seen at y = 500 gives a
    // pointer at y = 420.
    return glm::vec2(s.x, s.y - 80.0f);
}

void setCamera(float pitch, float yaw) {
    if (H_camera* c = boardCamera()) c->SetRotationNow(pitch, yaw);
}

bool holdSlot(const std::function<void()>& frame, int slot, int cell, Pointer with) {
    // Both points are found before any input is sent, so a failure leaves no button or finger
    // down.
    const auto from = slotPoint(slot);
    const auto to = pointerForCell(cell);
    if (!from || !to) return false;
    auto& in = engine::input();
    const bool touch = with == Pointer::Touch;
    if (touch) {
        in.touchDown(0, *from);
    } else {
        in.mouseMoveTo(*from);
        in.mouseButton(0, true);
    }
    // The press gets a frame of its own before the move, so the game sees it at the slot and not
    // already over the cell.
    frame();
    if (touch)
        in.touchMove(0, *to);
    else
        in.mouseMoveTo(*to);
    frame();
    frame();
    return true;
}

bool moveHeld(const std::function<void()>& frame, int cell, Pointer with) {
    const auto to = pointerForCell(cell);
    if (!to) return false;
    if (with == Pointer::Touch)
        engine::input().touchMove(0, *to);
    else
        engine::input().mouseMoveTo(*to);
    frame();
    return true;
}

// The pointer kind must be the one the piece was pressed with; otherwise the other device is
// released and this one stays down.
void releaseHeld(const std::function<void()>& frame, Pointer with) {
    if (with == Pointer::Touch)
        engine::input().touchUp(0);
    else
        engine::input().mouseButton(0, false);
    frame();  // the release is handled in this frame; the line check runs in the next
}

bool dragSlot(const std::function<void()>& frame, int slot, int cell, Pointer with) {
    if (!holdSlot(frame, slot, cell, with)) return false;
    frame();
    releaseHeld(frame, with);
    return true;
}

std::vector<Move> legalMoves() {
    std::vector<Move> out;
    MainCubeCreate* b = builder();
    // A busy board offers no moves, so an empty list does not by itself mean that the game is
    // lost.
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
            // In colour mode a piece may only go on the face whose number equals its colour id;
            // other views are passed over.
            if (game::session().colour() && face != sb->randomColorId()) continue;
            const glm::quat rot = engine::quatFromEuler(euler);
            for (int k = 0; k < n * n * n; ++k) {
                const glm::ivec3 root = model::cellPosition(n, k);
                // The root must lie on the face this view turns the piece onto; cells elsewhere in
                // the cube are skipped.
                if (!model::onFace(n, face, root)) continue;
                Move m{s, v.pitch, v.yaw, k, {}};
                bool ok = true;
                for (const glm::ivec2 rc : cells) {
                    // A shape cell is (row, column) with rows running downwards: (1, 2) becomes
                    // (2, -1, 0) before the view's rotation lays it on the face.
                    const glm::vec3 off = rot * glm::vec3(float(rc.y), -float(rc.x), 0.0f);
                    // Rotation leaves small float errors, and the integer conversion truncates:
                    // 0.9999 would become 0 without the rounding.
                    const glm::ivec3 q = root + glm::ivec3(glm::round(off));
                    // Bounds are tested before the cell's index is computed, as the index only
                    // stands for a position inside the board.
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
                if (ok) out.push_back(m);
            }
        }
    }
    return out;
}

}  // namespace play
