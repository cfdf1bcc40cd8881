// The daily roll's availability on the main menu: opens the roll once its period has passed,
// fills the daily button while the player waits, and offers the first roll free.
#pragma once

#include "engine/object.h"
#include "engine/timed_reward.h"

namespace daily {
// The countdown to the next roll; a claim is stored when a roll starts.
const engine::TimedReward& reward();
constexpr int64_t kPeriod = 86400;
constexpr const char* kFirstDailyKey = "firstDaily";
}  // namespace daily

class DailyPanel : public engine::Behaviour<DailyPanel> {
  public:
    engine::Handle dailySprite;  // the sprite of "btnDaily" that fills

    void awake() override;
    void update() override;
    void onApplicationPause(bool paused) override;

    // The roll has been taken: the next one is a period away.
    static void ResetDaily();

  private:
    void findSprite();
};
