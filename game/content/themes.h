// Colour themes: lists of at least 10 colours (0..7 piece colours, 8 daily panel, 9 labels).
#pragma once

#include <glm/vec4.hpp>
#include <vector>

namespace themes {
constexpr int kCount = 1;  // more arrive with the theme menu
// Colours of theme t (1-based); an unknown number gives theme 1.
const std::vector<glm::vec4>& colors(int theme);
}  // namespace themes
