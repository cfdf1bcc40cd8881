// Colour numbers 1..6: the colours of colour mode, equal to the face numbers of the board. Two
// palettes: the game's own, bright enough on the dark backdrop, and the colour-help one, whose
// six stay apart for players with any of the three kinds of colour blindness; with colour
// help each colour also carries a symbol.
#pragma once

#include <array>
#include <glm/vec4.hpp>

namespace engine {
class MeshRenderer;
}

namespace colors {

using Palette = std::array<glm::vec4, 6>;
const Palette& standardPalette();
const Palette& helpPalette();

// The colour of a colour number in the palette in use, or nothing for a number outside 1..6.
bool ofNumber(int number, glm::vec4& out);
// The same, white for a number outside 1..6.
glm::vec4 ofNumberOr(int number);

// The sprite of colour number n's symbol ("" outside 1..6): circle, heart, square, triangle,
// star, plus.
const char* symbolSprite(int number);
// Material Icons code point of the same symbol (0 outside 1..6).
char32_t symbolGlyph(int number);

// Paints a cube or plate of colour number n as the palette in use has it: its colour, and with
// colour help its symbol on every side. A number outside 1..6 is left as it is.
void dress(engine::MeshRenderer& r, int number);
// The sprite drawn on a dressed cube's sides: a white tile with the symbol in dark ink.
const char* symbolTileSprite(int number);

}  // namespace colors
