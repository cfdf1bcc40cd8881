// Colour themes: lists of at least 10 colours (0..7 piece colours, 8 daily panel, 9 labels), a
// backdrop drawn by code, and the style of the score icons.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace themes {

constexpr int kCount = 14;

// The theme a stored "selectedTheme" names: 0 and 1 are theme 1, and so is any number outside
// the table (the game never writes one, a damaged or hand-edited store may).
int fromStored(int stored);

// How a theme's backdrop is drawn: a vertical gradient, soft glows, and a pattern over it.
struct Backdrop {
    enum class Pattern { None, Bands, Dots, Rings, Grid };
    glm::vec4 top, bottom;
    struct Glow {
        glm::vec4 color;  // alpha: how strong
        glm::vec2 at;     // centre, 0..1 of the width and height
        float radius;     // 0..1 of the width
    };
    std::vector<Glow> glows;
    Pattern pattern = Pattern::None;
    glm::vec4 patternColor{0.0f};  // alpha: how strong
};

struct Theme {
    std::string name;
    std::vector<glm::vec4> colors;
    Backdrop backdrop;
    bool light;    // a light backdrop with dark labels
    int cupStyle;  // 0 rubic icons, 1 light icons, 2 dark icons
};

// Theme t, 1 to kCount; an unknown number gives theme 1.
const Theme& theme(int t);
// Colours of theme t (1-based); an unknown number gives theme 1.
const std::vector<glm::vec4>& colors(int t);

}  // namespace themes
