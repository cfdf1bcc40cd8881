// The splash scene: sets the frame rate, waits, then loads the scene after it.
#pragma once

#include <string>

#include "engine/object.h"

class SplashControl : public engine::Behaviour<SplashControl> {
  public:
    float timer = 2.0f;
    // The game's mark, shown from the third frame: the first frames stay quick to draw, and by
    // then the renderer has built what a cube needs.
    engine::Handle mark;
    // Drawn and shown behind it all from the second frame, under this sprite name: theme 1's
    // backdrop, the menu's own, so the splash flows into the menu. The first frame stays as quick
    // as the plain colour was (a picture's first draw costs the software renderer a shader).
    std::string backdropSprite;
    void awake() override;
    void update() override;
    void onDestroy() override;

  private:
    int frames_ = 0;
};
