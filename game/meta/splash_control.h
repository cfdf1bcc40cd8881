// The splash scene: sets the frame rate, waits, then loads the scene after it.
#pragma once

#include "engine/object.h"

class SplashControl : public engine::Behaviour<SplashControl> {
  public:
    float timer = 2.0f;
    void awake() override;
    void update() override;
};
