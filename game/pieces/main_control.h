// The placement controller: spawns the pressed slot's piece facing the side the camera looks at,
// drags it along the pointer ray snapping onto cells, and places or throws it away on release.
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
#include "game/core/board_types.h"

class MatchControl;

class MainControl : public engine::Behaviour<MainControl> {
  public:
    engine::Ref<MatchControl> matchCheck;
    engine::Template gameCube;  // piece template of the slot being pressed
    BoolArray allCubeBools = newBoolArray(0);
    bool checkForMatchNow = false;
    static inline engine::ClassWide<bool> instantiateNow{false};
    static inline engine::ClassWide<bool> startRay{false};
    engine::Handle currentButton;
    std::shared_ptr<engine::Material> mainCubeMaterial;
    std::array<engine::Handle, 3> swipeButtons;
    int randomColorNumber = 0;
    static inline engine::ClassWide<int> currentCubeSize{0};
    engine::ClipRef instnaceSound, removeSound, placeSound;
    glm::vec4 shapeColor{1.0f};
    static inline engine::ClassWide<bool> waitForLeveling{false};
    engine::Handle tutorialFinger;
    // The orbit camera is upside down: a spawned piece is turned over.
    static inline engine::ClassWide<bool> flipTheShape{false};

    void start() override;
    void update() override;
    void MouseButtonUpEvent();
    void CheckButtons();

    // The face the camera holder's pitch and yaw look at, and the Euler angles a piece spawned
    // for it gets (before the upside-down turn).
    struct Orientation {
        int face;
        glm::vec3 euler;
    };
    static Orientation OrientationFor(float pitch, float yaw);

    engine::GameObject* pieceInHand() const { return instanceCube.get(); }
    int currentColorPlane() const { return currentColorPlane_; }

  private:
    void throwAway(const char* message);
    engine::RaycastHit hit;
    engine::Handle instanceCube;
    int currentColorPlane_ = 1;
    bool justRefreshed = false;
    bool mousebuttonupfix = false;
};
