/*
 * Shows the daily puzzle's state and books its result. awake finds the labels and registers a
 * listener that, at game over, enters the try in the profile, saves it and builds the line to
 * share. update looks at the daily game every frame and shows the tag during play or that line
 * afterwards; the line stays empty until the listener has run.
 */
#include "game/menus/daily_puzzle_control.h"

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/ui.h"
#include "game/core/daily_puzzle.h"
#include "game/core/game_state.h"
#include "game/core/profile_store.h"
#include "game/menus/main_buttons.h"
#include "game/model/daily.h"

namespace {
void setText(const engine::Handle& h, const std::string& text) {
    if (engine::GameObject* o = h.get()) {
        if (auto* l = o->getComponent<engine::Label>()) l->text = text;
        // True only when the state is wrong, active with no text or inactive with some, so
        // setActive is not called every frame.
        if (o->activeSelf() == text.empty()) o->setActive(!text.empty());
    }
}
}  // namespace

void DailyPuzzleControl::awake() {
    engine::Engine& e = engine::Engine::current();
    // Inactive objects are searched too, because setText hides a label whose text is empty. A name
    // that is not found leaves its handle unset.
    for (auto [name, h] :
         {std::pair{"Powerups", &powerupsBar_}, std::pair{"lblDailyTag", &lblDailyTag_},
          std::pair{"lblDailyLine", &lblDailyLine_}})
        if (engine::GameObject* o = e.findIncludingInactive(name)) *h = o->handle();
    game::listen(*this, [this](const model::Event& e) {
        const auto& daily = game::dailyGame();
        // The cleared lines come from the record, so a daily without one is not booked.
        if (e.type != model::EventType::GameOver || !daily || !game::gameRecord()) return;
        const model::GameRecord& r = *game::gameRecord();
        const int score = static_cast<int>(game::session().modeScore());
        ctx->profile.change([&](model::Profile& p) {
            return model::endDailyTry(p, daily->day, daily->scored, score, r.lines);
        });
        ctx->profile.flush();
        game::dailyResultLine() = model::dailyShareLine(daily->day, score, r.lines);
    });
}

void DailyPuzzleControl::update() {
    const auto& daily = game::dailyGame();
    const bool playing = daily.has_value();
    // Checked each frame, so the bar is hidden again if something else shows it during a daily.
    if (engine::GameObject* bar = powerupsBar_.get())
        if (playing && bar->activeSelf()) bar->setActive(false);
    std::string tag;
    if (playing && !ctx->session.gameover)
        tag = engine::i18n::format(daily->scored
                                       ? engine::i18n::tr(N_("DAILY %s"))
                                       : engine::i18n::tr(N_("DAILY %s - PRACTICE, NOT SCORED")),
                                   model::dayText(daily->day));
    setText(lblDailyTag_, tag);
    std::string line;
    if (playing && ctx->session.gameover && !game::dailyResultLine().empty())
        line = game::dailyResultLine() + (daily->scored ? "" : " (practice)");
    setText(lblDailyLine_, line);
}

void DailyPuzzleControl::startToday() {
    // The daily has to be pending before play is asked for, because the next game to begin takes
    // it.
    game::prepareDaily();
    game::askPlay(false);
}
