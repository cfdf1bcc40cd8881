// The screens of what a later version brings (the daily roll, rewarded videos): real screens
// with their buttons, saying "later" until the parts behind them arrive and take them over.
#pragma once

#include <string>

#include "engine/object.h"

namespace later_screens {

// Builds the power-up offer "MENU_BUYPOWER", the reward panel "MENU_RECEIVED" and the notice
// "NOTICE", all hidden.
void build(engine::GameObject& uiRoot);
// Shows the notice with this title and text over every screen.
void notice(const std::string& title, const std::string& text);

}  // namespace later_screens

// Serves the requests for a rewarded video while no video service is there: clears them and
// says so, rather than leaving the player's tap unanswered.
class RewardedStandIn : public engine::Behaviour<RewardedStandIn> {
  public:
    void update() override;
};
