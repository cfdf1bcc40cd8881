// The saved-game writer: stores the game in progress after every drop that leaves a move, on
// pause and on quit; discards it when the game ends.
#pragma once

#include <vector>

#include "engine/object.h"
#include "game/core/board_types.h"

class SaveGameSystem : public engine::Behaviour<SaveGameSystem> {
  public:
    BoolArray savedGrids;
    std::vector<int> savedGridsColorId;
    int savedSize = 0;

    void SaveNow();
    void ResetNow();
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
};
