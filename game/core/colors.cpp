#include "game/core/colors.h"

#include "engine/render.h"
#include "game/core/settings.h"

namespace colors {

const Palette& standardPalette() {
    // The six hues of the game, a little softer than pure primaries: pure ones clashed with
    // every theme, and pure blue was lost on the navy backdrop.
    static const Palette p = {{
        {0.22f, 0.85f, 0.40f, 1},  // 1 green
        {0.95f, 0.28f, 0.30f, 1},  // 2 red
        {0.30f, 0.52f, 1.00f, 1},  // 3 blue
        {0.20f, 0.85f, 0.92f, 1},  // 4 cyan
        {0.90f, 0.35f, 0.88f, 1},  // 5 magenta
        {1.00f, 0.86f, 0.20f, 1},  // 6 yellow
    }};
    return p;
}

// Picked by search under simulated protanopia, deuteranopia and tritanopia: lightness carries
// as much of the difference as hue, so every pair stays apart when a hue axis is lost.
const Palette& helpPalette() {
    static const Palette p = {{
        {0.25f, 0.59f, 0.47f, 1},  // 1 sea green
        {1.0f, 0.0f, 0.04f, 1},    // 2 red
        {0.51f, 0.27f, 0.9f, 1},   // 3 violet blue
        {0.67f, 1.0f, 0.86f, 1},   // 4 pale cyan
        {0.83f, 0.62f, 0.83f, 1},  // 5 orchid
        {0.95f, 1.0f, 0.06f, 1},   // 6 yellow
    }};
    return p;
}

bool ofNumber(int number, glm::vec4& out) {
    if (number < 1 || number > 6) return false;
    out = (settings::colourHelp() ? helpPalette()
                                  : standardPalette())[static_cast<size_t>(number - 1)];
    return true;
}

glm::vec4 ofNumberOr(int number) {
    glm::vec4 c{1.0f};
    ofNumber(number, c);
    return c;
}

const char* symbolSprite(int number) {
    static const char* names[6] = {"symbol:1", "symbol:2", "symbol:3",
                                   "symbol:4", "symbol:5", "symbol:6"};
    return number >= 1 && number <= 6 ? names[number - 1] : "";
}

char32_t symbolGlyph(int number) {
    // circle, favorite, stop (a square), change_history (a triangle), star, add
    static const char32_t glyphs[6] = {0xE3FA, 0xE87D, 0xE047, 0xE86B, 0xE838, 0xE145};
    return number >= 1 && number <= 6 ? glyphs[number - 1] : 0;
}

const char* symbolTileSprite(int number) {
    static const char* names[6] = {"symbolTile:1", "symbolTile:2", "symbolTile:3",
                                   "symbolTile:4", "symbolTile:5", "symbolTile:6"};
    return number >= 1 && number <= 6 ? names[number - 1] : "";
}

void dress(engine::MeshRenderer& r, int number) {
    glm::vec4 c;
    if (!ofNumber(number, c)) return;
    engine::Material& m = r.material();
    m.color = c;
    m.texture = settings::colourHelp() ? symbolTileSprite(number) : "";
}

}  // namespace colors
