#include "game/play/save_game_system.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "game/board/main_cube_create.h"
#include "game/core/game_record_keeper.h"
#include "game/core/game_state.h"
#include "game/core/profile_store.h"
#include "game/model/saved_game.h"

void SaveGameSystem::awake() {
    game::listen(*this, [this](const model::Event& e) {
        if (!enabled()) return;
        if (e.type == model::EventType::EndCheckPassed) SaveNow();
        if (e.type == model::EventType::GameOver) ResetNow();
    });
}

void SaveGameSystem::SaveNow() {
    // A daily game is one try: it is not kept, and the saved normal game stays.
    if (game::dailyGame()) return;
    model::Session& s = ctx->session;
    if (s.gameover) {
        engine::log("ALLREADY GAMEOVER");
        if (!s.colour()) model::restartPlayTime(s);
        model::storeGame(s, game::storedKeys());
        game::storeRecord(s.mode, game::storedKeys());
        ctx->profile.flush();
        return;
    }
    // No board yet this run (the app quits from the menu): nothing to keep, and the stored game
    // is the better one.
    auto* builder = getComponent<MainCubeCreate>();
    if (!model::validSize(s.size()) || !builder || !builder->allCubes || builder->allCubes->empty())
        return;
    model::storeGame(s, game::storedKeys());
    game::storeRecord(s.mode, game::storedKeys());
    ctx->profile.flush();
    engine::log(s.colour() ? "SAVE RUBIC" : "SAVE NORMAL");
    ctx->events.push({model::EventType::Saved});
}

void SaveGameSystem::ResetNow() {
    if (game::dailyGame()) return;
    // The running play time restarts with any reset; the stored one is the normal game's and
    // goes only with it.
    model::restartPlayTime(ctx->session);
    model::discardGame(ctx->session.mode, game::storedKeys());
    game::storeRecord(ctx->session.mode, game::storedKeys());
    // Cell keys stay: the size key alone says whether a saved game exists.
    ctx->profile.flush();
}

void SaveGameSystem::onApplicationPause(bool paused) {
    // The menus enable the writer when a game starts; before that there is nothing to keep.
    if (!paused || !enabled()) return;
    engine::log("SAVING PAUSE");
    SaveNow();
}

void SaveGameSystem::onApplicationQuit() {
    // Switched off: no game is on, or it was abandoned and must not come back.
    if (enabled()) SaveNow();
}
