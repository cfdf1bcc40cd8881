// The leaderboard: the best scores of each mode kept on this device (top ten with their days).
// Every finished game is offered to it; the game-over screen's new-best mailbox is read and
// cleared once its score is recorded.
#pragma once

#include <cstdint>

#include "engine/class_wide.h"
#include "engine/object.h"
#include "game/model/leaderboard.h"

class GameCenterControl : public engine::Behaviour<GameCenterControl> {
  public:
    static inline engine::ClassWide<bool> reportScore{false};
    static inline engine::ClassWide<bool> reportScoreColor{false};
    static inline engine::ClassWide<int64_t> scoreToReport{0};
    static inline engine::ClassWide<int64_t> scoreToReportColor{0};

    // Stored keys of the two lists.
    static model::Leaderboard load(bool colour);
    // Adds a score of that mode, dated today; stored at once when it made the list.
    static void record(bool colour, int64_t score);

    void awake() override;
    void update() override;
};
