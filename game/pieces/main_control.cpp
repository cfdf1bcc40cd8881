/*
 * Carries a piece from a slot to the board. update takes a pick, spawns the piece, lets the
 * pointer or the keys steer it, refreshes the preview, and on release has the model place it or
 * puts it back in its slot. Both ways of steering leave their result in the piece's position and
 * in hit, ambiguous_ and aimOverBoard_, which the preview and the release read alike through
 * dropPositions. instanceCube is the piece in hand, currentButton its slot, and currentColorPlane_
 * the face it was turned to, set by orientPiece before a drop is checked.
 */
#include "game/pieces/main_control.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/pointer.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/camera/h_gamepad.h"
#include "game/content/sounds.h"
#include "game/core/colors.h"
#include "game/core/game_record_keeper.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"
#include "game/model/rules.h"
#include "game/model/snap.h"
#include "game/pieces/swipe_button.h"

namespace {

void playOnMainCamera(const engine::ClipRef& clip) {
    sounds::play(clip);
}

void tintUnit(engine::GameObject& unit, const glm::vec4& c) {
    if (auto* r = unit.getComponent<engine::MeshRenderer>()) r->material().color = c;
}

void setSeeThrough(engine::GameObject& unit, bool on) {
    if (auto* r = unit.getComponent<engine::MeshRenderer>()) r->seeThrough = on;
}

}  // namespace

bool MainControl::waitForLeveling() {
    return MainCubeCreate::boardBusy();
}

bool MainControl::flipTheShape() {
    return camera_link::upsideDown();
}

// True from the frame after the drop that asked, so the check does not run in the frame in which
// the cubes are still being handed to their cells, whichever behaviour updates first.
bool MainControl::matchCheckDue() const {
    return checkForMatchNow && checkAskedAt_ != engine::time().frameCount;
}

void MainControl::start() {
    const model::Profile& profile = ctx->profile.get();
    // The mark is set in the same step, so the tutorial starts once per profile.
    if (!profile.mark(model::ProfileKey::FirstTime)) {
        ctx->events.push({model::EventType::TutorialStarted});
        if (engine::GameObject* f = tutorialFinger.get()) f->setActive(true);
        ctx->profile.change(
            [](model::Profile& p) { return p.setMark(model::ProfileKey::FirstTime); });
    }
    applyLight();
    // Play has begun: the orbit camera comes on (the builder aims it once the board stands).
    camera_link::setOrbitEnabled(true);
}

void MainControl::applyLight() {
    const int light = ctx->profile.get().getInt(model::ProfileKey::DayOrNight);
    // Runs every frame from update, so it leaves early unless the setting changed since the
    // material was last written.
    if (!mainCubeMaterial || light == lightShown_) return;
    mainCubeMaterial->color = light != 0 ? glm::vec4(1) : glm::vec4(0.5f, 0.5f, 0.5f, 1);
    lightShown_ = light;
}

void MainControl::update() {
    // The settings can be opened over a game: the board follows LIGHT as it is pressed.
    applyLight();
    const auto& in = engine::input();
    if (in.getKeyDown(engine::Key::C)) model::askChange(ctx->session);
    if (in.getKeyDown(engine::Key::R) && engine::Engine::current().developerKeys())
        engine::reloadScene();
    // The order lets one frame do it all: a held press is served before the slots are asked for
    // presses, and the piece is spawned before the steering below, so a new pick is already
    // steered and previewed in its first frame.
    holdPressWhileBoardBusy();
    showFingerOnlyOverOpenSlots();
    takeSlotPress(keyPickedSlot());
    spawnAskedPiece();
    // Returns before the pointer's release code: with keys in use no pointer is held, which would
    // otherwise count as letting go.
    if (keyHand_) {
        keyInput();
        camera_link::setPieceSteered(steeredByKeys());
        refreshPreview();
        return;
    }
    camera_link::setPieceSteered(false);
    dragAlongPointer();
    // What a release now would do, shown before it is done.
    refreshPreview();
    // The release, and a release the edge test missed.
    const engine::Gesture& p = engine::pointer().slot(0);
    // A release can reach both calls in one frame. The first clears instanceCube whether the piece
    // lands or goes back, so the second finds no piece and only resets flags. Dragging clears
    // mousebuttonupfix, which arms the second call once per drag.
    if (p.released) MouseButtonUpEvent();
    if (!p.held && !mousebuttonupfix) {
        MouseButtonUpEvent();
        mousebuttonupfix = true;
    }
}

void MainControl::holdPressWhileBoardBusy() {
    // A press on a slot while the board is built or grown is kept from the camera, which it
    // would turn, and served once the board stands if still held.
    const engine::Gesture& g = engine::pointer().slot(0);
    // slotUnder is asked only for a new press on a busy board; where it finds no slot it gives -1
    // and the press is not captured.
    if (waitForLeveling() && g.pressed && (heldSlot_ = slotUnder(g.position)) >= 0)
        engine::pointer().capture(0, engine::PointerOwner::Ui);
    // A press let go is forgotten before the serving below, so a slot pressed and released during
    // the build picks nothing.
    if (heldSlot_ >= 0 && !g.held) heldSlot_ = -1;
    if (heldSlot_ >= 0 && !waitForLeveling()) {
        if (engine::GameObject* o = swipeButtons[static_cast<size_t>(heldSlot_)].get())
            if (auto* sb = o->getComponent<SwipeButton>()) sb->servePress();
        heldSlot_ = -1;
    }
}

// Gives a slot number 1..3, or 0 for none. With several keys down in one frame the highest number
// wins, and if that slot is closed nothing is picked, even if a lower one is open.
int MainControl::keyPickedSlot() const {
    const auto& in = engine::input();
    int picked = 0;
    if (in.getKeyDown(engine::Key::Alpha1) || H_Gamepad::L1_KeyDown) picked = 1;
    if (in.getKeyDown(engine::Key::Alpha2) || H_Gamepad::R_Up_KeyDown) picked = 2;
    if (in.getKeyDown(engine::Key::Alpha3) || H_Gamepad::R1_KeyDown) picked = 3;
    return picked && slotOpenToKeys(picked) ? picked : 0;
}

void MainControl::takeSlotPress(int picked) {
    for (size_t i = 0; i < swipeButtons.size(); ++i) {
        const engine::Handle& h = swipeButtons[i];
        engine::GameObject* o = h.get();
        auto* pressed = o ? o->getComponent<SwipeButton>() : nullptr;
        const bool byKey = picked == static_cast<int>(i) + 1;
        if (!pressed || !(pressed->takePress() || byKey)) continue;
        // One piece in hand at a time: the one held before goes back to its slot.
        if (instanceCube) throwAway(nullptr);
        // The piece held before must be thrown away before currentButton changes, because
        // throwAway gives the picture back to the slot that currentButton names.
        keyHand_ = byKey;
        currentButton = h;
        randomColorNumber = pressed->randomColorId();
        gameCube = pressed->currentObject();
        shapeColor = pressed->selectedColor;
        // Only a request: spawnAskedPiece acts on it later in the same update and clears it once
        // the piece exists.
        instantiateNow = true;
        startRay = true;
    }
}

void MainControl::spawnAskedPiece() {
    engine::GameObject* slotObj = currentButton.get();
    auto* slot = slotObj ? slotObj->getComponent<SwipeButton>() : nullptr;
    if (!instantiateNow || !slot || slot->didUsed() || !gameCube) return;
    // Spawned well away from the board, where it stays until the steering gives it a place.
    engine::GameObject& piece = engine::instantiate(gameCube, {50, 50, 50}, glm::quat(1, 0, 0, 0));
    playOnMainCamera(instnaceSound);
    if (auto* root = piece.getComponent<GameCube>()) {
        for (auto& h : root->gameCubes) {
            engine::GameObject* unit = h.get();
            if (!unit) continue;
            if (ctx->session.colour()) {
                if (auto* gc = unit->getComponent<GameCube>()) gc->colorNumber = randomColorNumber;
                if (auto* r = unit->getComponent<engine::MeshRenderer>())
                    colors::dress(*r, randomColorNumber);
            } else {
                tintUnit(*unit, shapeColor);
            }
            // Stays on while the piece is in hand; MouseButtonUpEvent turns it off when the cubes
            // settle on the board.
            setSeeThrough(*unit, true);
        }
    }
    // The turn comes before standAtStart below, which reads the face in currentColorPlane_ and the
    // turned positions of the cubes. instanceCube must be set by then too, as standOn and
    // dropPositions both start from it.
    orientPiece(piece);
    ambiguous_ = aimOverBoard_ = false;
    instanceCube = piece.handle();
    instantiateNow = false;
    if (keyHand_) standAtStart();
}

void MainControl::dragAlongPointer() {
    // The piece holds the gesture its slot was pressed with.
    if (!startRay || !instanceCube || waitForLeveling()) return;
    const engine::Gesture& p = engine::pointer().slot(0);
    mousebuttonupfix = false;
    engine::pointer().capture(0, engine::PointerOwner::Hand);
    // Last frame's target is dropped first, so a frame that finds nothing leaves nothing to
    // release onto and the piece goes back to its slot.
    hit = engine::RaycastHit{};
    ambiguous_ = aimOverBoard_ = false;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // The mouse path leaves hit empty and reports through aimOverBoard_ instead; the finger path
    // below uses hit and does not snap between roots.
    if (!p.touch) return followMouse(cam->screenPointToRay(p.position));
    // A finger would hide the piece: it rides 80 pixels above it, its root on the cell hit.
    const engine::Ray ray = cam->screenPointToRay(p.position + glm::vec2(0, 80));
    hit = engine::raycast(ray, 500.0f);
    engine::GameObject* piece = instanceCube.get();
    // On a board cell the root takes the cell's position; on another object the piece rides the
    // ray. With no hit it stays where it was, and dropPositions refuses the release.
    if (engine::GameObject* target = hit.object.get()) {
        if (target->tag == tags::kMainCube)
            piece->transform().setPosition(target->transform().position());
        else
            piece->transform().setPosition(ray.at(hoverDistance(ray.origin)));
    }
}

// Reads the offsets from the cubes' world positions, so the piece's turn is already in them, and
// rounds away the small errors a turn leaves. Returns false, with grip untouched, when there is no
// piece or none of its cubes is left.
bool MainControl::heldOffsets(std::vector<glm::ivec3>& offsets, glm::vec3& grip) const {
    offsets.clear();
    engine::GameObject* piece = instanceCube.get();
    auto* root = piece ? piece->getComponent<GameCube>() : nullptr;
    if (!root) return false;
    const glm::vec3 at = piece->transform().position();
    for (auto& h : root->gameCubes)
        if (engine::GameObject* u = h.get())
            offsets.push_back(glm::ivec3(glm::round(u->transform().position() - at)));
    if (offsets.empty()) return false;
    glm::vec3 lo(offsets[0]), hi(offsets[0]);
    for (const glm::ivec3 o : offsets) {
        lo = glm::min(lo, glm::vec3(o));
        hi = glm::max(hi, glm::vec3(o));
    }
    // The middle of the bounding box, which may fall between cells: cubes at 0 and 1 on an axis
    // give 0.5, so a pointer at 2.5 asks for root 2 and the piece covers cells 2 and 3.
    grip = (lo + hi) * 0.5f;
    return true;
}

// Zero when nothing is held, since heldOffsets writes the grip only on success.
glm::vec3 MainControl::heldGrip() const {
    std::vector<glm::ivec3> offsets;
    glm::vec3 grip{0.0f};
    heldOffsets(offsets, grip);
    return grip;
}

void MainControl::followMouse(const engine::Ray& ray) {
    // The mouse hides nothing: the piece sits under it, held at the middle of its footprint,
    // and lands where the model's snap puts it.
    engine::GameObject* piece = instanceCube.get();
    glm::vec3 grip{0.0f};
    if (!heldOffsets(heldOffsets_, grip)) return;
    const int n = ctx->session.size();
    const int face = currentColorPlane_;
    const glm::ivec3 normal = model::faceNormal(face);
    const int axis = normal.x != 0 ? 0 : normal.y != 0 ? 1 : 2;
    // Where the ray crosses the outer surface of the face in play; the snap needs no more.
    const float run = ray.direction[axis];
    // Solves the ray for the one coordinate that is fixed on the face: from z = 10 with direction
    // z = -0.5, a surface at 3.5 is met at t = 13. A ray almost parallel to the face would divide
    // by nearly zero, so it gets -1, which the range test below rejects. The snap then keeps its
    // default, not over the board.
    const float t =
        std::fabs(run) > 1e-4f ? (model::faceSurface(n, face) - ray.origin[axis]) / run : -1.0f;
    model::Snap snap;
    if (t > 0.0f && t < 500.0f)
        snap =
            model::snapDrop(ctx->session, heldOffsets_, ray.at(t), grip, randomColorNumber, face);
    // aimOverBoard_ was cleared by dragAlongPointer and hit is empty, so dropPositions refuses a
    // release from here.
    if (!snap.overBoard) {
        // Nowhere near the board: it rides the ray, and a release there only puts it back.
        piece->transform().setPosition(ray.at(hoverDistance(ray.origin)) - grip);
        return;
    }
    // The piece stands on the root even when the drop is refused, so the player sees which cells
    // the refusal is about.
    piece->transform().setPosition(glm::vec3(snap.root));
    // The tie must be carried along: the cells at this root may fit on their own, and a plain
    // checkDrop there would accept the drop.
    ambiguous_ = snap.drop.refusal == model::Refusal::Ambiguous;
    aimOverBoard_ = true;
}

int MainControl::slotUnder(glm::vec2 screen) const {
    for (size_t i = 0; i < swipeButtons.size(); ++i) {
        const engine::GameObject* o = swipeButtons[i].get();
        const auto* sp = o ? o->getComponent<engine::Sprite>() : nullptr;
        if (!sp) continue;
        // Where the slot stands on its screen, whatever the screen's own scale is doing now.
        const glm::vec3 at = o->transform().localPosition();
        // The sprite is taken as centred on its position: at x = 100 and 80 wide it spans 60 to
        // 140 on the canvas. Both corners are converted, since the screen point is in pixels.
        const glm::vec2 lo =
            engine::ui().canvasToScreen({at.x - sp->width / 2.0f, at.y - sp->height / 2.0f});
        const glm::vec2 hi =
            engine::ui().canvasToScreen({at.x + sp->width / 2.0f, at.y + sp->height / 2.0f});
        if (screen.x >= lo.x && screen.x <= hi.x && screen.y >= lo.y && screen.y <= hi.y)
            return static_cast<int>(i);
    }
    return -1;
}

float MainControl::hoverDistance(glm::vec3 eye) const {
    // Off the board the piece rides the ray just in front of the board's bounding sphere: as big
    // as over the board, and clear of every cell.
    const auto* builder = getComponent<MainCubeCreate>();
    const engine::GameObject* centre = builder ? builder->centerObject.get() : nullptr;
    if (!centre) return 8.0f;
    const int n = ctx->session.size();
    // Half the cube's diagonal plus half a cell: about 3.96 for n = 4, so an eye 12 from the
    // centre holds the piece about 8.04 away. The lower bound of 1.5 keeps it in front of a camera
    // that is close in.
    const float radius = 0.5f * std::sqrt(3.0f) * static_cast<float>(n) + 0.5f;
    return std::max(1.5f, glm::distance(eye, centre->transform().position()) - radius);
}

// Besides turning the piece, this records the face and the flip it was turned for. Drops are
// checked against that face, and keyInput compares both with the camera to see when the piece must
// be turned again.
void MainControl::orientPiece(engine::GameObject& piece) {
    const glm::vec3 holder = camera_link::holderAngles();
    const Orientation o = OrientationFor(holder.x, holder.y);
    glm::vec3 euler = o.euler;
    currentColorPlane_ = o.face;
    flipped_ = flipTheShape();
    if (flipped_) {
        euler.z += 180;
        engine::log("FLIPPING NOW");
    }
    piece.transform().setLocalEulerAngles(euler);
}

// slot counts from 1, as keyPickedSlot gives it; 0 would index before the first button.
bool MainControl::slotOpenToKeys(int slot) const {
    if (waitForLeveling() || ctx->session.gameover) return false;
    engine::GameObject* o = swipeButtons[static_cast<size_t>(slot - 1)].get();
    auto* sb = o ? o->getComponent<SwipeButton>() : nullptr;
    if (!sb || sb->didUsed() || !sb->currentObject()) return false;
    // Not while a screen or dialog lies over the slots.
    return engine::ui().reachesOwnButton(*o);
}

void MainControl::showFingerOnlyOverOpenSlots() {
    // Once the first piece is placed the finger is fading out, and this must not switch it back
    // on.
    engine::GameObject* f = fingerDone_ ? nullptr : tutorialFinger.get();
    if (!f || !f->activeSelf()) return;
    auto* sp = f->getComponent<engine::Sprite>();
    engine::GameObject* middle = swipeButtons[1].get();
    if (!sp || !middle) return;
    bool open = !ctx->session.gameover && !instanceCube;
    if (open) open = engine::ui().reachesOwnButton(*middle);  // a hit test: not while dragging
    // Switches the sprite and not the object: with the object inactive the test at the top would
    // return early and the finger could not come back.
    if (sp->enabled() != open) sp->setEnabled(open);
}

// Puts the key-steered piece's root on a board cell. On false nothing has changed and the piece
// keeps its last place; that happens with no piece, a position outside the board, or a cell that
// has no object.
bool MainControl::standOn(glm::ivec3 cell) {
    auto* builder = getComponent<MainCubeCreate>();
    engine::GameObject* piece = instanceCube.get();
    const int n = ctx->session.size();
    if (!builder || !piece || !model::insideBoard(n, cell)) return false;
    const size_t k = static_cast<size_t>(model::cellIndex(n, cell));
    engine::GameObject* target =
        k < builder->allCubes->size() ? (*builder->allCubes)[k].get() : nullptr;
    if (!target) return false;
    piece->transform().setPosition(target->transform().position());
    // The release reads the cell under the piece from the last cast: this stands in for it.
    hit = engine::RaycastHit{};
    hit.object = target->handle();
    hit.point = target->transform().position();
    // The next key step is counted from here, so anchor_ has to follow each move of the piece.
    anchor_ = cell;
    ambiguous_ = aimOverBoard_ = false;
    return true;
}

// Finds a starting cell by trial: the piece is really moved to each cell of the face in turn, row
// by row, and stays on the first where checkDrop accepts it. Each try goes through standOn, which
// sets the hit that dropPositions needs before it reports positions.
void MainControl::standAtStart() {
    const int n = ctx->session.size();
    // Remembered apart from currentColorPlane_ so that keyInput can tell when the camera has moved
    // to another face.
    steeredFace_ = currentColorPlane_;
    std::vector<engine::GameObject*> units;
    std::vector<glm::ivec3> positions;
    int first = -1;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int k = model::faceCell(steeredFace_, n, r, c);
            if (k < 0) continue;
            if (first < 0) first = k;
            if (!standOn(model::cellPosition(n, k)) || !dropPositions(units, positions)) continue;
            if (model::checkDrop(ctx->session, positions, randomColorNumber, currentColorPlane_)
                    .refusal == model::Refusal::None)
                return;
        }
    // Nothing fits on this face: the piece waits on the first cell, where the preview shows the
    // refusal and the keys can still move it.
    if (first >= 0) standOn(model::cellPosition(n, first));
}

void MainControl::keyInput() {
    engine::GameObject* piece = instanceCube.get();
    // The piece can be gone while the keys still had it; clearing keyHand_ gives the next update
    // back to the pointer.
    if (!piece) {
        keyHand_ = false;
        return;
    }
    const auto& in = engine::input();
    // Back first: Escape is also the back key, which must not leave the game meanwhile.
    if (in.getKeyDown(engine::Key::Escape) || in.getKeyDown(engine::Key::Back) ||
        H_Gamepad::R_Right_KeyDown) {
        camera_link::noteBackTaken();
        keyHand_ = false;
        throwAway(nullptr);
        return;
    }
    // Giving the piece back, above, works while the board is busy; turning, stepping and dropping
    // wait until it stands.
    if (waitForLeveling()) return;
    // The cube turned to another face: the piece follows, as a new pick would.
    const glm::vec3 holder = camera_link::holderAngles();
    // A flip counts as well as a new face, since an upside-down camera turns the piece by another
    // 180 degrees. The piece is turned first, because standAtStart tests the cells its cubes cover
    // after the turn.
    if (OrientationFor(holder.x, holder.y).face != steeredFace_ || flipTheShape() != flipped_) {
        orientPiece(*piece);
        standAtStart();
    }
    if (in.getKeyDown(engine::Key::Return) || H_Gamepad::R_Down_KeyDown) {
        keyHand_ = false;
        MouseButtonUpEvent();
        return;
    }
    // A step on screen becomes the board axis of the face that runs most along it.
    glm::vec2 step{0.0f};
    // Opposite keys in the same frame cancel out, and a sideways and an upright key together ask
    // for a diagonal, from which the search below still picks a single axis.
    if (in.getKeyDown(engine::Key::RightArrow) || H_Gamepad::L_Right_KeyDown) step.x += 1;
    if (in.getKeyDown(engine::Key::LeftArrow) || H_Gamepad::L_Left_KeyDown) step.x -= 1;
    if (in.getKeyDown(engine::Key::UpArrow) || H_Gamepad::L_Up_KeyDown) step.y += 1;
    if (in.getKeyDown(engine::Key::DownArrow) || H_Gamepad::L_Down_KeyDown) step.y -= 1;
    const glm::vec2 stick{H_Gamepad::Input_LStick_X.get(), H_Gamepad::Input_LStick_Y.get()};
    const double now = engine::time().time;
    // The stick counts only when no key gave a step, and then along its stronger axis: (0.7, -0.4)
    // is one step right.
    if (step == glm::vec2(0.0f) && glm::length(stick) > 0.5f && now >= stickReadyAt_) {
        step = std::abs(stick.x) > std::abs(stick.y) ? glm::vec2(stick.x > 0 ? 1 : -1, 0)
                                                     : glm::vec2(0, stick.y > 0 ? 1 : -1);
        stickReadyAt_ = now + 0.18;  // a held stick walks on, a cell at a time
    }
    // Letting the stick return to the middle ends the wait, so quick separate pushes each step at
    // once instead of at the held pace.
    if (glm::length(stick) <= 0.5f) stickReadyAt_ = 0.0;
    engine::Camera* cam = engine::Camera::main();
    if (step == glm::vec2(0.0f) || !cam) return;
    // The step as a direction in the world, taken from the camera's own axes, so that right stays
    // right on screen however the cube is turned.
    const glm::vec3 want = cam->transform().right() * step.x + cam->transform().up() * step.y;
    const int n = ctx->session.size();
    glm::ivec3 best{0};
    float bestDot = 0.0f;
    for (const glm::ivec3 d : {glm::ivec3(1, 0, 0), glm::ivec3(-1, 0, 0), glm::ivec3(0, 1, 0),
                               glm::ivec3(0, -1, 0), glm::ivec3(0, 0, 1), glm::ivec3(0, 0, -1)}) {
        const glm::ivec3 to = anchor_ + d;
        // Steps that leave the board or the face are not candidates, so the root stays on the face
        // being steered.
        if (!model::insideBoard(n, to) || !model::onFace(n, steeredFace_, to)) continue;
        const float dot = glm::dot(glm::vec3(d), want);
        // A later direction must be better by a clear margin, so two that match the screen step
        // equally well resolve to the earlier in the list and not to rounding noise.
        if (dot > bestDot + 1e-3f) {
            bestDot = dot;
            best = d;
        }
    }
    // At the edge of the face the wanted direction is no longer a candidate, and one almost square
    // to it may be the best left. A match of 0.1 is ignored where 0.8 would step, so pushing
    // against the edge does not slide the piece sideways.
    if (bestDot > 0.3f) standOn(anchor_ + best);
}

// Ends the hold without a drop: the piece is destroyed and its slot shows its picture again. Used
// for refusals, for a release off the board, for backing out and for picking another slot; message
// is only for the log and may be null. currentButton must still name the slot the piece came from.
void MainControl::throwAway(const char* message) {
    ghost_.hide();
    if (engine::GameObject* piece = instanceCube.get()) engine::destroy(*piece);
    if (engine::GameObject* s = currentButton.get())
        if (auto* slot = s->getComponent<SwipeButton>()) slot->EnableSprite();
    if (message) engine::log(message);
    instanceCube = engine::Handle();
    playOnMainCamera(removeSound);
}

// Lists the held cubes and the board positions they stand on, with positions[i] belonging to
// units[i]. The preview and the release both ask here, so they judge the same cells. False means
// the piece is not over a board that can take it; both lists are then empty.
bool MainControl::dropPositions(std::vector<engine::GameObject*>& units,
                                std::vector<glm::ivec3>& positions) const {
    units.clear();
    positions.clear();
    engine::GameObject* piece = instanceCube.get();
    engine::GameObject* target = hit.object.get();
    // A piece released where the last cast found nothing would be stranded in the scene; and
    // no drop goes onto a board the model is still rebuilding.
    const bool overBoard = aimOverBoard_ || (target && target->tag == tags::kMainCube);
    if (!piece || !overBoard || waitForLeveling()) return false;
    // Handles whose cube is gone are skipped, so the lists may be shorter than gameCubes.
    if (auto* root = piece->getComponent<GameCube>())
        for (auto& h : root->gameCubes)
            if (engine::GameObject* u = h.get()) units.push_back(u);
    // Snapped onto a cell, every unit cube stands on a board position: the model decides.
    for (auto* u : units) positions.push_back(glm::ivec3(glm::round(u->transform().position())));
    return true;
}

void MainControl::refreshPreview() {
    const model::Session& session = ctx->session;
    if (!instanceCube || !dropPositions(heldUnits_, heldAt_)) {
        preview_ = {};
        preview_.refusal = model::Refusal::Outside;
        // Forgetting the cells makes the preview be worked out afresh when the piece comes back to
        // the very cells it left; otherwise the Outside refusal just set would stay.
        previewFrom_.clear();
    } else if (heldAt_ != previewFrom_ || session.board.cells() != previewBoard_ ||
               ambiguous_ != previewAmbiguous_) {
        // Worked out again only when the piece moved to other cells or the board changed.
        preview_ = model::previewDrop(session, heldAt_, randomColorNumber, currentColorPlane_);
        // previewDrop judges the cells alone and may call them valid. The cells are kept so the
        // ghost can cross them out, while the lines go because no line will clear.
        if (ambiguous_) {
            preview_.refusal = model::Refusal::Ambiguous;
            preview_.lines.clear();
        }
        previewFrom_ = heldAt_;
        previewBoard_ = session.board.cells();
        previewAmbiguous_ = ambiguous_;
    }
    // preview_ is kept current even when the setting hides the ghost.
    if (!instanceCube || !settings::landingPreview()) {
        ghost_.hide();
        return;
    }
    auto* builder = getComponent<MainCubeCreate>();
    ghost_.show(preview_, builder ? &*builder->allCubes : nullptr, session.size(),
                session.colour() ? colors::ofNumberOr(randomColorNumber) : shapeColor);
}

// Ends a hold, for a pointer release and for the confirming key alike. A drop is checked first and
// a refusal returns before anything is changed; after that the model is updated, then the slot,
// and last the cubes are handed to their cells. Without a piece it only resets flags, so an extra
// call does no more than that.
void MainControl::MouseButtonUpEvent() {
    startRay = false;
    engine::GameObject* piece = instanceCube.get();
    if (!piece) {
        justRefreshed = false;
        return;
    }
    std::vector<engine::GameObject*> units;
    std::vector<glm::ivec3> positions;
    if (!dropPositions(units, positions)) {
        throwAway(nullptr);
        return;
    }
    model::Session& session = ctx->session;
    // Asked again instead of taken from preview_, but with the same positions, colour, face and
    // tie flag, so it follows what the preview showed.
    const model::Drop drop =
        ambiguous_ ? model::Drop{{}, model::Refusal::Ambiguous}
                   : model::checkDrop(session, positions, randomColorNumber, currentColorPlane_);
    if (drop.refusal != model::Refusal::None) {
        ctx->events.push({model::EventType::Refused, 0, 0, model::logLineOf(drop.refusal)});
        return throwAway(model::logLineOf(drop.refusal));
    }
    model::place(session, drop, randomColorNumber, ctx->events);
    // Recorded after the refusals have returned, so the record holds accepted drops, each with its
    // slot and cells.
    if (const auto* held =
            currentButton.get() ? currentButton->getComponent<SwipeButton>() : nullptr)
        game::recordMove({model::MoveKind::Drop, held->slotIndex, drop.cells});
    auto* builder = getComponent<MainCubeCreate>();
    std::vector<engine::GameObject*> cells;
    // The loops below pair cells[i] with units[i], so drop.cells must hold one cell for each
    // position, in the same order. A cell without an object becomes null and keeps its place,
    // which keeps the pairing.
    for (int k : drop.cells)
        cells.push_back(builder && static_cast<size_t>(k) < builder->allCubes->size()
                            ? (*builder->allCubes)[static_cast<size_t>(k)].get()
                            : nullptr);
    engine::GameObject* slotObj = currentButton.get();
    auto* slot = slotObj ? slotObj->getComponent<SwipeButton>() : nullptr;
    for (size_t i = 0; i < units.size(); ++i) {
        engine::GameObject* u = units[i];
        if (engine::GameObject* cell = cells[i]) {
            if (auto* mc = cell->getComponent<MainCube>()) mc->setPlaced();
            u->transform().setPosition(cell->transform().position());
        }
        // Using the last open slot refreshes all three inside this loop. With a piece of 4 cubes,
        // the first marks the slot used and CheckButtons refreshes; the other 3 see justRefreshed
        // and do not mark the refreshed slot used again.
        if (!justRefreshed && slot) slot->setUsed(true);
        // The first piece this profile places ends the tutorial. The mark is set at once, so the
        // remaining cubes of the piece skip this.
        if (!ctx->profile.get().mark(model::ProfileKey::FirstTime2)) {
            if (engine::GameObject* f = tutorialFinger.get())
                if (auto* fade = f->getComponent<engine::TweenAlpha>()) fade->playForward();
            fingerDone_ = true;
            ctx->profile.change(
                [](model::Profile& p) { return p.setMark(model::ProfileKey::FirstTime2); });
        }
        CheckButtons();
    }
    playOnMainCamera(placeSound);
    for (size_t i = 0; i < units.size(); ++i) {
        setSeeThrough(*units[i], false);
        // Each cube gets its cell as parent before the root is destroyed below, so the root goes
        // without them.
        units[i]->detachChildren();
        units[i]->setParent(cells[i], true);
    }
    // The emptied root has done its job.
    engine::destroy(*piece);
    instanceCube = engine::Handle();
    ghost_.hide();
    // The frame number goes with the request, so matchCheckDue answers true from the next frame
    // on.
    checkForMatchNow = true;
    checkAskedAt_ = engine::time().frameCount;
    // Cleared for the next drop, whose slot must be marked used again.
    justRefreshed = false;
}

// Deals again only when all the slots are used. One that is missing or still open returns early,
// which is why the second loop can use the handles and components without testing them.
void MainControl::CheckButtons() {
    for (auto& h : swipeButtons) {
        engine::GameObject* o = h.get();
        auto* s = o ? o->getComponent<SwipeButton>() : nullptr;
        if (!s || !s->didUsed()) return;
    }
    for (auto& h : swipeButtons) {
        h->getComponent<SwipeButton>()->RefreshObjects();
        justRefreshed = true;
        engine::log("REFRESHING BUTTONS");
    }
}
