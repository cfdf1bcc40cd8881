// The placement controller: spawns the pressed slot's piece facing the side the camera looks at,
// drags it along the pointer ray snapping onto cells, and on release asks the model whether it
// may land there: placed, or thrown away with nothing changed.
#pragma once

#include <array>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>

#include "engine/audio.h"
#include "engine/class_wide.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "game/core/game_state.h"
#include "game/model/footprints.h"
#include "game/model/preview.h"
#include "game/pieces/landing_ghost.h"

class MainControl : public engine::Behaviour<MainControl> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    engine::Template gameCube;              // piece template of the slot being pressed
    // A drop has just placed a piece: the line check runs in the next frame. The rules
    // controller, above, serves it (matchCheckDue) and clears it.
    bool checkForMatchNow = false;
    static inline engine::ClassWide<bool> instantiateNow{false};
    static inline engine::ClassWide<bool> startRay{false};
    engine::Handle currentButton;
    std::shared_ptr<engine::Material> mainCubeMaterial;
    std::array<engine::Handle, 3> swipeButtons;
    int randomColorNumber = 0;
    engine::ClipRef instnaceSound, removeSound, placeSound;
    glm::vec4 shapeColor{1.0f};
    engine::Handle tutorialFinger;

    // The board is being built or grown: no slot press is accepted and no piece is dragged.
    static bool waitForLeveling();
    // The orbit camera is upside down: a spawned piece is turned over.
    static bool flipTheShape();

    void start() override;
    void update() override;
    void MouseButtonUpEvent();
    void CheckButtons();

    using Orientation = footprints::Orientation;
    static Orientation OrientationFor(float pitch, float yaw) {
        return footprints::orientationFor(pitch, yaw);
    }

    // The flag is up and was not raised in this frame.
    bool matchCheckDue() const;
    engine::GameObject* pieceInHand() const { return instanceCube.get(); }
    // What releasing the piece in hand now would do; empty cells and Outside while it is
    // over no cell of the board (a release there only throws it away).
    const model::DropPreview& preview() const { return preview_; }
    // The piece in hand is steered by keys or a gamepad, not a pointer.
    bool steeredByKeys() const { return keyHand_ && instanceCube; }
    int currentColorPlane() const { return currentColorPlane_; }
    // Where a mouse holds the piece in hand, from its root: the middle of its footprint.
    glm::vec3 heldGrip() const;

  private:
    void applyLight();
    int lightShown_ = -1;  // the light the cells carry now; -1 before the first frame
    // update's steps, in their order.
    void holdPressWhileBoardBusy();
    int keyPickedSlot() const;  // 1..3, 0 for none
    void takeSlotPress(int pickedByKey);
    void spawnAskedPiece();
    void dragAlongPointer();
    void followMouse(const engine::Ray& ray);
    // The held piece's unit cubes from its root, and the middle of their footprint.
    bool heldOffsets(std::vector<glm::ivec3>& offsets, glm::vec3& grip) const;
    std::vector<glm::ivec3> heldOffsets_;  // kept, so a frame allocates nothing
    // The mouse aims as near to two spots where the piece fits: the release refuses.
    bool ambiguous_ = false;
    bool previewAmbiguous_ = false;  // what preview_ was worked out for
    // The mouse holds the piece over the board (see model::Snap): a release there is a drop.
    bool aimOverBoard_ = false;
    void throwAway(const char* message);
    // The slot (0..2) whose picture lies under a screen point, or -1.
    int slotUnder(glm::vec2 screen) const;
    // A slot pressed while the board was busy, served if still held once it stands; -1 for none.
    int heldSlot_ = -1;
    // How far along the pointer ray a piece held off the board floats, from the eye at `eye`.
    float hoverDistance(glm::vec3 eye) const;
    // The board positions the unit cubes would land on, read as the release reads them;
    // false when the release would only throw the piece away.
    bool dropPositions(std::vector<engine::GameObject*>& units,
                       std::vector<glm::ivec3>& positions) const;
    void refreshPreview();
    // Keys 1 2 3 (pad L1, Y, R1) pick a slot; arrows, the pad's cross or its left stick move
    // the piece a cell at a time over the face in view; Enter (A) drops it, Escape (B) puts it
    // back. Steps 4 to 6 are the pointer's and sit out meanwhile.
    void keyInput();
    bool slotOpenToKeys(int slot) const;
    // The tutorial finger points at the slots: hidden while a piece is in hand, while a screen
    // or dialog lies over them, and once the game is over.
    void showFingerOnlyOverOpenSlots();
    bool fingerDone_ = false;  // it fades out after the first drop and is not looked at again
    // Turns the piece onto the face in view, as a spawn does.
    void orientPiece(engine::GameObject& piece);
    // Stands the steered piece's root on this board position (one of the face's cells).
    bool standOn(glm::ivec3 cell);
    // The first cell of the face in view where the piece fits, else the face's first cell.
    void standAtStart();
    bool keyHand_ = false;
    int64_t checkAskedAt_ = -1;  // the frame a drop raised checkForMatchNow
    glm::ivec3 anchor_{0};
    int steeredFace_ = 0;
    bool flipped_ = false;  // the piece in hand was turned over for an upside-down camera
    double stickReadyAt_ = 0.0;
    model::DropPreview preview_;
    std::vector<glm::ivec3> previewFrom_;  // the positions preview_ was worked out for
    // Where the held piece's cubes stand, asked every frame: kept, so a frame allocates nothing.
    std::vector<engine::GameObject*> heldUnits_;
    std::vector<glm::ivec3> heldAt_;
    model::CellSet previewBoard_;
    LandingGhost ghost_;
    engine::RaycastHit hit;
    engine::Handle instanceCube;
    int currentColorPlane_ = 1;
    bool justRefreshed = false;
    bool mousebuttonupfix = false;
};
