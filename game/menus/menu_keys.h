// The menus without a pointer: Tab (and, on a menu or dialog, the arrow keys or the pad's
// cross) moves a focus ring over the buttons in sight, top to bottom; Enter, Space or the pad's
// A presses the focused one; the pad's B is the back key and Start the pause button. During
// play the arrows stay the camera's and the slots are picked by 1 2 3.
#pragma once

#include <vector>

#include "engine/object.h"

namespace engine {
class Button;
}

class MenuKeys : public engine::Behaviour<MenuKeys> {
  public:
    engine::Handle backKey;  // the object with the back key's handler

    void update() override;

    engine::GameObject* focused() const { return focus_.get(); }

  private:
    std::vector<engine::Button*> buttonsInSight() const;
    void showRing(engine::GameObject* on);
    engine::Handle focus_;
    engine::Handle ring_;
};
