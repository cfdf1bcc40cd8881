// The saved-game writer: stores the session after every drop that leaves a move, on pause and
// on quit; discards it when the game ends.
#pragma once

#include "engine/object.h"

class SaveGameSystem : public engine::Behaviour<SaveGameSystem> {
  public:
    void awake() override;
    void SaveNow();
    void ResetNow();
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
};
