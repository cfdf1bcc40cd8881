// The daily roll's availability on the main menu: opens the roll once its period has passed,
// fills the daily button while the player waits, and offers the first roll free.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/i18n.h"
#include "engine/object.h"
#include "engine/timed_reward.h"
#include "game/core/game_state.h"
#include "game/model/profile.h"

namespace daily {
// The countdown to the next roll; a claim is stored when a roll starts.
const engine::TimedReward& reward();
constexpr int64_t kPeriod = 86400;
inline const char* const kFirstDailyKey = model::keyName(model::ProfileKey::FirstDaily);

// A claimed roll with a die still to award. It outlives a kill and leaving the scene, so the
// player always gets both dice of a roll, and each prize once. The dice's streams come from
// what was stored at the claim, so a die thrown again after a kill falls as it would have.
struct OpenRoll {
    uint64_t runSeed = 1;
    int64_t rollAt = 0;
    std::array<std::string, 2> prizes;  // empty while that die is still to award
};
inline const char* const kOpenRollKey = model::keyName(model::ProfileKey::DailyOpenRoll);
std::optional<OpenRoll> openRoll();
// Stored, not flushed: the prize's own flush carries it.
void storeOpenRoll(const OpenRoll& r);
void closeOpenRoll();
// The label of "btnDailyOverride" while a roll is open.
constexpr const char* kFinishRollCaption = N_("FINISH ROLL");
}  // namespace daily

class DailyPanel : public engine::Behaviour<DailyPanel> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    engine::Handle dailySprite;             // the sprite of "btnDaily" that fills

    void awake() override;
    void update() override;
    void onApplicationPause(bool paused) override;

    // The roll has been taken: the next one is a period away.
    static void ResetDaily();

  private:
    void findSprite();
};
