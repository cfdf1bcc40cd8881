// A hint that shows for a moment and fades: each time its object is shown, its alpha tween plays
// from the start.
#pragma once

#include "engine/object.h"
#include "engine/ui.h"

class FadeWhenShown : public engine::Behaviour<FadeWhenShown> {
  public:
    void onEnable() override {
        if (auto* t = getComponent<engine::TweenAlpha>()) {
            t->playForward();
            t->resetToBeginning();
        }
    }
};
