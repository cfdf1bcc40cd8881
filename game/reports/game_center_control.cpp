/*
 * Turns game events into entries of two stored score lists, one per mode: awake() records a
 * Finished score at once but leaves a NewBest in flags that update() serves, adding it only if its
 * list lacks it.
 */
#include "game/reports/game_center_control.h"

#include "engine/time.h"
#include "game/core/game_state.h"
#include "game/core/profile_store.h"

namespace {
model::ProfileKey key(bool colour) {
    return colour ? model::ProfileKey::LeaderboardColour : model::ProfileKey::LeaderboardNormal;
}
}  // namespace

model::Leaderboard GameCenterControl::load(bool colour) {
    return model::Leaderboard::parse(game::profile().getString(key(colour)));
}

void GameCenterControl::record(bool colour, int64_t score) {
    model::Leaderboard b = load(colour);
    // A score that does not make the list ends here, so the profile is written and flushed only
    // for a changed list.
    if (!b.add(score, engine::today())) return;
    game::setProfile(key(colour), b.format());
    game::flushStore();
}

void GameCenterControl::awake() {
    game::listen(*this, [](const model::Event& e) {
        if (e.type == model::EventType::Finished) record(e.extra == 1, e.value);
        if (e.type == model::EventType::NewBest) {
            if (e.extra == 1) {
                scoreToReportColor = e.value;
                reportScoreColor = true;
            } else {
                scoreToReport = e.value;
                reportScore = true;
            }
        }
    });
}

void GameCenterControl::update() {
    // A new best is the top of its list; the finished game has usually put it there already.
    auto serve = [](engine::ClassWide<bool>& flag, int64_t score, bool colour) {
        // One score is held per mode, so a second NewBest before the next update() replaces the
        // first.
        if (!flag) return;
        if (!load(colour).contains(score)) record(colour, score);
        flag = false;
    };
    serve(reportScore, scoreToReport, false);
    serve(reportScoreColor, scoreToReportColor, true);
}
