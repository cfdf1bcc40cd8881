// The app-wide controller. For now only the mode flags the puzzle reads.
#pragma once

#include "engine/class_wide.h"
#include "engine/object.h"

class MainSingleton : public engine::Behaviour<MainSingleton> {
  public:
    // false: normal mode; true: colour mode. The menus set it.
    static inline engine::ClassWide<bool> colorGameMode{false};
    static inline engine::ClassWide<bool> canGetDaily{false};
    static inline engine::ClassWide<bool> showRewarded{false};        // request: play a video
    static inline engine::ClassWide<bool> showRewardedRandom{false};  // its reward is random
};
