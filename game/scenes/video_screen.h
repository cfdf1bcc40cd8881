// "VIDEO": the desktop's simulated video, with its countdown and a skip.
#pragma once

#include "engine/object.h"

namespace video_screen {
// Built hidden; it shows itself while the service plays a video.
void build(engine::GameObject& uiRoot);
}  // namespace video_screen

// Shows the simulated video's screen while the service plays one, with its seconds left.
class SimulatedVideoScreen : public engine::Behaviour<SimulatedVideoScreen> {
  public:
    engine::Handle screen;
    engine::Handle seconds;  // its countdown label
    void lateUpdate() override;
};
