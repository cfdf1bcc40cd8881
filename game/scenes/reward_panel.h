// "MENU_RECEIVED": what a video won.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

namespace reward_panel {
// Built hidden; it shows once a grant is on disk, over the offer it answers.
void build(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme,
           engine::GameObject& offer);
}  // namespace reward_panel

// Answers a video's grant: the power-up won on the panel, the offer put away.
class RewardPanel : public engine::Behaviour<RewardPanel> {
  public:
    engine::Handle panel, icon, count, offer;
    void awake() override;
};
