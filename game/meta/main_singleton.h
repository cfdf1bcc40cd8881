// The app-wide controller. For now the mode the menus select and the daily flags.
#pragma once

#include "engine/class_wide.h"
#include "engine/object.h"
#include "game/core/game_state.h"

class MainSingleton : public engine::Behaviour<MainSingleton> {
  public:
    // false: normal mode; true: colour mode. The menus set it; the session holds it.
    static bool colorGameMode() { return game::session().colour(); }
    static void setColorGameMode(bool colour) {
        game::session().mode = colour ? model::Mode::Colour : model::Mode::Normal;
    }
    static inline engine::ClassWide<bool> canGetDaily{false};
    static inline engine::ClassWide<bool> showRewarded{false};        // request: play a video
    static inline engine::ClassWide<bool> showRewardedRandom{false};  // its reward is random
};
