// The splash scene: sets the frame rate, waits, then loads the scene after it.
#pragma once

#include "engine/object.h"

class SplashControl : public engine::Behaviour<SplashControl> {
  public:
    float timer = 2.0f;
    // The game's mark, shown from the third frame: the first frames stay quick to draw, and by
    // then the renderer has built what a cube needs.
    engine::Handle mark;
    void awake() override;
    void update() override;

  private:
    int frames_ = 0;
};
