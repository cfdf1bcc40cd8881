// The pictures of the UI, drawn in code: panels, buttons, slot backs, the shape pictures of the
// slots, icons, and the theme's backdrop (sharp and blurred).
#pragma once

#include <glm/vec4.hpp>
#include <vector>

namespace pictures {

// Registers every sprite the scenes name. Cheap to call again (for a new theme).
void registerAll(const std::vector<glm::vec4>& theme);

// Sprite names of the backdrop.
inline constexpr const char* kBackdrop = "bg";
inline constexpr const char* kBackdropBlur = "bg_blur";

}  // namespace pictures
