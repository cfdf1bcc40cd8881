// The main menu: the title, the best score, the play button and the mode switch, the settings,
// themes and daily roll buttons.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

void buildMainMenu(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme);
