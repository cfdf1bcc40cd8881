// The small cube of the theme's colours that turns behind the main menu and on the splash.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

// A 3 x 3 x 3 of the theme's colours, tilted so that three faces show while it spins about its
// own axis: the cube that turns slowly behind the main menu, and the splash's mark.
struct TurningCube {
    const char* tiltName;
    const char* spinName;
    const char* partName;
    glm::vec3 at;
    float tiltScale, spinScale, partScale;
    float degreesPerSecond;
};
engine::GameObject& addTurningCube(const TurningCube& t, const std::vector<glm::vec4>& theme);
