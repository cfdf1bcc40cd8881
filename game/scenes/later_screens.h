// The power-up offer, the reward panel, the simulated video and the notice screen.
#pragma once

#include <string>

#include "engine/object.h"

namespace later_screens {

// Builds the power-up offer "MENU_BUYPOWER", the reward panel "MENU_RECEIVED", the simulated
// video "VIDEO" and the notice "NOTICE", all hidden.
void build(engine::GameObject& uiRoot);
// Shows the notice with this title and text over every screen.
void notice(const std::string& title, const std::string& text);
// Hides the notice if it shows under this title.
void dismissNotice(const std::string& title);

}  // namespace later_screens

// The reward panel: shows what a video won once it is on disk, over the offer it answers.
class RewardPanel : public engine::Behaviour<RewardPanel> {
  public:
    engine::Handle panel, icon, count, offer;
    void awake() override;
};

// Shows the simulated video's screen while the service plays one, with its seconds left.
class SimulatedVideoScreen : public engine::Behaviour<SimulatedVideoScreen> {
  public:
    engine::Handle screen;
    engine::Handle seconds;  // its countdown label
    void lateUpdate() override;
};
