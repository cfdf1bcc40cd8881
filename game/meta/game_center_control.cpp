/*
 * Feeds the two stored lists from the game's events and picks the list by mode. A finished game
 * goes straight to the store, while a new best leaves a score and a flag that update serves later.
 * Both ways end in record, which reads, changes and writes back a whole list.
 */
#include "game/meta/game_center_control.h"

#include "engine/store.h"
#include "engine/time.h"
#include "game/core/game_state.h"

model::Leaderboard GameCenterControl::load(bool colour) {
    return model::Leaderboard::parse(engine::prefs().getString(colour ? kColourKey : kNormalKey));
}

void GameCenterControl::record(bool colour, int64_t score) {
    model::Leaderboard b = load(colour);
    if (!b.add(score, engine::today())) return;
    engine::prefs().setString(colour ? kColourKey : kNormalKey, b.format());
    engine::prefs().save();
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
        if (!flag) return;
        // Looking first keeps a score already listed by the Finished event from being offered a
        // second time.
        if (!load(colour).contains(score)) record(colour, score);
        flag = false;
    };
    serve(reportScore, scoreToReport, false);
    serve(reportScoreColor, scoreToReportColor, true);
}
