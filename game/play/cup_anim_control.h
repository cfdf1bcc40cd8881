// A score cup flying from the middle of the screen to one of the two cup icons of the top bar,
// which pulses when it arrives.
#pragma once

#include <vector>

#include "engine/audio.h"
#include "engine/object.h"
#include "game/core/game_state.h"

class CupAnimControl : public engine::Behaviour<CupAnimControl> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    float timer = 1.0f;  // seconds until its arrival sound is chosen; it arrives with its flight
    std::vector<engine::ClipRef> getSounds;
    int cup1or2 = 0;  // 0: "Cup_Score", 1: "Cup_Score2"

    void start() override;
    void update() override;

  private:
    engine::Handle cup;
    float flightLeft_ = 0.0f;  // seconds of its position tween still to go
    int sound_ = -1;           // the arrival sound, once chosen
};
