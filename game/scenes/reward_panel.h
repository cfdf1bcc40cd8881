// "MENU_RECEIVED": what a video won.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

namespace reward_panel {
// Built hidden.
void build(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme);
}  // namespace reward_panel
