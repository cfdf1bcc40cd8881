// "MENU_BUYPOWER": the power-up that ran out, and a video to win it or a random one.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

namespace powerup_offer {
// Built hidden.
// Built hidden; the offer's screen.
engine::GameObject& build(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme);
}  // namespace powerup_offer
