// The leaderboard mailbox: the game-over screen leaves new best scores here for a leaderboard
// service to pick up.
#pragma once

#include <cstdint>

#include "engine/class_wide.h"
#include "engine/object.h"

class GameCenterControl : public engine::Behaviour<GameCenterControl> {
  public:
    static inline engine::ClassWide<bool> reportScore{false};
    static inline engine::ClassWide<bool> reportScoreColor{false};
    static inline engine::ClassWide<int64_t> scoreToReport{0};
    static inline engine::ClassWide<int64_t> scoreToReportColor{0};
};
