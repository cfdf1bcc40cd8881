// On a piece's root: its unit cubes. On a unit cube: its colour number, and, for the vanishing
// copies of line clearing, the shrink-away.
#pragma once

#include <vector>

#include "engine/object.h"

class GameCube : public engine::Behaviour<GameCube> {
  public:
    std::vector<engine::Handle> gameCubes;
    int colorNumber = 0;
    bool thisIsFakeShowCube = false;

    void update() override;
};
