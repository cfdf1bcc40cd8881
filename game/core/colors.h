// Colour numbers 1..6: the colours of colour mode, equal to the face numbers of the board.
#pragma once

#include <glm/vec4.hpp>

namespace colors {

// The colour of a colour number, or nothing for a number outside 1..6.
inline bool ofNumber(int number, glm::vec4& out) {
    static const glm::vec4 table[6] = {
        {0, 1, 0, 1},                            // 1 green
        {1, 0, 0, 1},                            // 2 red
        {0, 0, 1, 1},                            // 3 blue
        {0, 1, 1, 1},                            // 4 cyan
        {1, 0, 1, 1},                            // 5 magenta
        {1, 235.0f / 255.0f, 4.0f / 255.0f, 1},  // 6 yellow
    };
    if (number < 1 || number > 6) return false;
    out = table[number - 1];
    return true;
}

// The same, white for a number outside 1..6.
inline glm::vec4 ofNumberOr(int number) {
    glm::vec4 c{1.0f};
    ofNumber(number, c);
    return c;
}

}  // namespace colors
