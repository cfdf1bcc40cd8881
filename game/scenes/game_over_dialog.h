// Game over: the score against the best, play again or home, and sharing.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

engine::GameObject& buildGameOverDialog(engine::GameObject& uiRoot,
                                        const std::vector<glm::vec4>& theme);
