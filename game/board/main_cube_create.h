// The board builder: shows the model's board one cell at a time when a game starts (new or
// resumed), rebuilds it one cell larger per edge after each level-up, carrying the cubes, and
// hands the board to the camera when it stands.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/class_wide.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "game/board/cell_array.h"
#include "game/core/game_state.h"

class GrowthShow;
class MainCube;

class MainCubeCreate : public engine::Behaviour<MainCubeCreate> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    engine::Template cube;                  // the cell template
    engine::Handle centerObject;
    engine::Template colorPlane;
    float createTimer = 0.01f;
    int cubeSize = 3;  // size of a new normal game; then the size being shown
    CellArray allCubes = newCellArray(0);
    std::vector<engine::Handle> colorPlanes;
    static inline engine::ClassWide<bool> gameStarted{false};
    engine::Template gameCube;
    std::vector<glm::vec4> themeColors;

    void awake() override;
    void start() override;
    void update() override;

    engine::Routine CreateMainCube(float timer, int size);
    engine::Routine ExpandTheCube(int size);
    // Centre of the smallest box holding the origin and the objects; sets gameStarted.
    glm::vec3 CalculateAveragePos(const std::vector<engine::Handle>& gridObjects);

    // The cells shown are not yet the model's whole board: no press, drop or save is served.
    bool busy() const { return busy_; }
    // The game began from a saved game.
    bool resumed() const { return resumed_; }
    // Plates and placed cubes take the palette and symbols now in use (colour help changed).
    void refreshColourLook();
    // The builder of the running scene is showing an incomplete board.
    static bool boardBusy();

  private:
    void placeColorPlanes(int size);
    bool resumed_ = false;
    bool expandNow_ = false;
    int expandTo_ = 0;
    bool expandingNow = false;
    bool busy_ = false;
    // Cubes lifted off the old cells during a growth, waiting for the cell at their position.
    std::vector<engine::Handle> carried_;
    // The growth's look: the old board's outline opening out while the grown board is built.
    engine::Ref<GrowthShow> growthShow_;
};
