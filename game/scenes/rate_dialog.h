// The prompt to rate the game, over the game-over screen.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

engine::GameObject& buildRateDialog(engine::GameObject& uiRoot,
                                    const std::vector<glm::vec4>& theme);
