/*
 * Keeps a claimed roll in the profile as one line of text and drives the daily button from a
 * countdown. The panel's awake starts that countdown and shows the override button for a first or
 * an unfinished roll. Its update turns the seconds left into the sprite's fill and raises
 * MainSingleton::canGetDaily at zero; ResetDaily claims the reward and lowers the flag.
 */
#include "game/roll/daily_panel.h"

#include <algorithm>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/rewards/main_singleton.h"
#include "game/roll/dice.h"

namespace daily {
const engine::TimedReward& reward() {
    static const engine::TimedReward r("dailyClaimedAt", kPeriod);
    return r;
}

namespace {
bool knownPrize(const std::string& p) {
    const auto& all = dice::prizes();
    return std::find(all.begin(), all.end(), p) != all.end();
}
}  // namespace

// "seed claim prize1 prize2", "-" for a die still to award.
std::optional<OpenRoll> openRoll() {
    const std::string v = game::profile().getString(model::ProfileKey::DailyOpenRoll);
    if (v.empty()) return std::nullopt;
    std::istringstream in(v);
    OpenRoll r;
    std::string p[2], rest;
    in >> r.runSeed >> r.rollAt >> p[0] >> p[1];
    // The fail test must come before the read of a fifth word, since that read fails on good
    // input. "7 1000 hammer -" passes and leaves die 2 empty; a missing or extra word marks the
    // text as damaged.
    bool ok = !in.fail() && !(in >> rest) && r.rollAt >= 0;
    for (int i = 0; i < 2 && ok; ++i) {
        if (p[i] == "-") continue;
        ok = knownPrize(p[i]);
        r.prizes[static_cast<size_t>(i)] = p[i];
    }
    // Die 2's award closes the roll, so an open roll never holds its prize.
    ok = ok && r.prizes[1].empty();
    if (!ok) {
        engine::log("DAILY ROLL: DAMAGED OPEN ROLL IGNORED");
        return std::nullopt;
    }
    return r;
}

void storeOpenRoll(const OpenRoll& r) {
    std::ostringstream out;
    out << r.runSeed << ' ' << r.rollAt;
    // openRoll splits on spaces, so an empty prize written as nothing would leave the text a word
    // short.
    for (const std::string& p : r.prizes) out << ' ' << (p.empty() ? "-" : p);
    game::setProfile(model::ProfileKey::DailyOpenRoll, out.str());
}

void closeOpenRoll() {
    game::changeProfile(
        [](model::Profile& p) { return p.erase(model::ProfileKey::DailyOpenRoll); });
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
    // The mark is set in the same pass, so this branch shows the button once for a profile.
    if (!ctx->profile.get().mark(model::ProfileKey::FirstDaily)) {
        if (engine::GameObject* o =
                engine::Engine::current().findIncludingInactive("btnDailyOverride"))
            o->setActive(true);
        ctx->profile.change(
            [](model::Profile& p) { return p.setMark(model::ProfileKey::FirstDaily); });
        ctx->profile.flush();
    }
    // A roll left unfinished: the menu offers to finish it, under its own name.
    if (daily::openRoll())
        if (engine::GameObject* o =
                engine::Engine::current().findIncludingInactive("btnDailyOverride")) {
            o->setActive(true);
            for (auto* l : o->getComponentsInChildren<engine::Label>())
                l->text = daily::kFinishRollCaption;
        }
}

void DailyPanel::update() {
    // Searches by name only while the handle resolves to nothing, not on each frame.
    if (engine::activeSceneName() == names::kScene1 && !dailySprite.get()) findSprite();
    const int64_t left = daily::reward().secondsLeft();
    if (left == 0) MainSingleton::canGetDaily = true;
    engine::GameObject* o = dailySprite.get();
    auto* s = o ? o->getComponent<engine::Sprite>() : nullptr;
    if (!s) return;
    // Over the whole period, so that a countdown longer than it never reads below empty.
    const float fill = 1.0f - static_cast<float>(left) / static_cast<float>(daily::kPeriod);
    // With 21600 seconds left the fill is 1 - 21600 / 86400 = 0.75; 100000 left gives about -0.16,
    // held at 0.
    s->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

void DailyPanel::onApplicationPause(bool paused) {
    if (paused) engine::rememberTrustedNow();
}

void DailyPanel::ResetDaily() {
    daily::reward().claim();
    // update only raises this flag, so it has to be lowered here.
    MainSingleton::canGetDaily = false;
}
