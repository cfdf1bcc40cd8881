// On a piece's root: its unit cubes. On a unit cube: the cell it stands over, its colour number,
// and, for the vanishing copies of line clearing, the shrink-away.
#pragma once

#include <vector>

#include "engine/object.h"

class GameCube : public engine::Behaviour<GameCube> {
  public:
    std::vector<engine::Handle> gameCubes;
    engine::Handle mainCube;  // the remembered cell
    int colorNumber = 0;
    bool thisIsFakeShowCube = false;

    void onTriggerEnter(engine::GameObject& other) override;
    void onTriggerExit(engine::GameObject& other) override;
    void onDestroy() override;
    void update() override;
};
