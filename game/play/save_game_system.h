// The saved-game writer: stores the session after every drop that leaves a move, on pause and
// on quit; discards it when the game ends.
#pragma once

#include "engine/object.h"
#include "game/core/game_state.h"

class SaveGameSystem : public engine::Behaviour<SaveGameSystem> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    void awake() override;
    void SaveNow();
    void ResetNow();
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
};
