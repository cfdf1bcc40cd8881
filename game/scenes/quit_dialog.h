// The quit dialog and the back key that opens it over any screen.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

void buildQuitDialog(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme);
