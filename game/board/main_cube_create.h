// The board builder: builds the board one cell at a time when a game starts (new or resumed),
// grows it one cell per edge at each level-up, and hands the board to the other controllers.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/class_wide.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "game/core/board_types.h"

class MainCube;

class MainCubeCreate : public engine::Behaviour<MainCubeCreate> {
  public:
    engine::Template cube;  // the cell template
    engine::Handle centerObject;
    engine::Template colorPlane;
    float createTimer = 0.01f;
    int cubeSize = 3;
    CellArray allCubes = newCellArray(0);
    static inline engine::ClassWide<int> expandSize{0};
    static inline engine::ClassWide<bool> expandNow{false};
    static inline engine::ClassWide<bool> canChildNow{false};
    bool multiColorMode = false;
    static inline engine::ClassWide<bool> multiColor{false};
    std::vector<engine::Handle> colorPlanes;
    static inline engine::ClassWide<bool> gameStarted{false};
    engine::Template gameCube;
    std::vector<glm::vec4> themeColors;

    void start() override;
    void update() override;

    engine::Routine CreateMainCube(float timer, int size);
    engine::Routine ExpandTheCube(int size);
    // Copies every cell's isOcuupied into MainControl.allCubeBools.
    void RefreshBools();
    // Centre of the smallest box holding the origin and the objects; sets gameStarted.
    glm::vec3 CalculateAveragePos(const std::vector<engine::Handle>& gridObjects);

    // A construction or a growth is running (the board is incomplete or being torn down).
    bool busy() const { return busy_; }
    bool growing() const { return expandingNow || tearingDown_; }

  private:
    void placeColorPlanes(int size);
    engine::Routine SaveAfterGrowth();
    bool resumeNormal_ = false;  // the saved normal game found at start-up
    bool resumeColor_ = false;
    bool expandingNow = false;
    bool tearingDown_ = false;
    bool busy_ = false;
    // The cell components of allCubes by index: RefreshBools runs after every drop.
    struct CachedCell {
        engine::Handle cell;
        MainCube* cube = nullptr;
    };
    std::vector<CachedCell> cellCubes_;
};
