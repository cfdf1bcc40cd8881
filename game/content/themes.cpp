#include "game/content/themes.h"

namespace themes {
namespace {
glm::vec4 rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}
}  // namespace

const std::vector<glm::vec4>& colors(int /*theme*/) {
    // Theme 1, "Lagoon": bright, well separated hues that read on a dark blue background.
    static const std::vector<glm::vec4> lagoon = {
        rgb(255, 94, 87),    // coral
        rgb(255, 177, 59),   // amber
        rgb(255, 221, 87),   // lemon
        rgb(110, 214, 97),   // leaf
        rgb(56, 201, 190),   // teal
        rgb(77, 150, 255),   // sky
        rgb(155, 107, 255),  // violet
        rgb(255, 112, 181),  // pink
        rgb(255, 196, 61),   // daily panel
        rgb(245, 247, 255),  // labels
    };
    return lagoon;
}
}  // namespace themes
