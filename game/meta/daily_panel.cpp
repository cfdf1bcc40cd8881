/*
 * Runs the wait for the daily roll: each frame update reads the seconds left from one shared
 * countdown, raises canGetDaily at zero and fills the button's sprite. ResetDaily starts the next
 * wait.
 */
#include "game/meta/daily_panel.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/core/names.h"
#include "game/meta/main_singleton.h"

namespace daily {
const engine::TimedReward& reward() {
    static const engine::TimedReward r("dailyClaimedAt", kPeriod);
    return r;
}
}  // namespace daily

void DailyPanel::findSprite() {
    engine::GameObject* b = engine::Engine::current().findIncludingInactive("dailyrewardBG");
    auto* s = b ? b->getComponent<engine::Sprite>() : nullptr;
    dailySprite = s ? b->handle() : engine::Handle();
}

void DailyPanel::awake() {
    findSprite();
    daily::reward().start();
    auto& prefs = engine::prefs();
    // Happens once per profile: the key is saved straight away, so later wakes leave the override
    // button as it is.
    if (prefs.getInt(daily::kFirstDailyKey) != 1) {
        if (engine::GameObject* o =
                engine::Engine::current().findIncludingInactive("btnDailyOverride"))
            o->setActive(true);
        prefs.setInt(daily::kFirstDailyKey, 1);
        prefs.save();
    }
}

void DailyPanel::update() {
    if (engine::activeSceneName() == names::kScene1 && !dailySprite.get()) findSprite();
    const int64_t left = daily::reward().secondsLeft();
    // Set before the sprite is looked up, so the roll opens even where the button is not in the
    // scene.
    if (left == 0) MainSingleton::canGetDaily = true;
    engine::GameObject* o = dailySprite.get();
    auto* s = o ? o->getComponent<engine::Sprite>() : nullptr;
    if (!s) return;
    // Over the whole period, so that a countdown longer than it never reads below empty.
    const float fill = 1.0f - static_cast<float>(left) / static_cast<float>(daily::kPeriod);
    // With 21600 s left of 86400 the fill is 0.75; with 100000 s left it would be negative and is
    // held at 0.
    s->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

void DailyPanel::onApplicationPause(bool paused) {
    if (paused) engine::rememberTrustedNow();
}

void DailyPanel::ResetDaily() {
    // Claimed before the flag drops: with the countdown still at zero, update would raise the flag
    // again.
    daily::reward().claim();
    MainSingleton::canGetDaily = false;
}
