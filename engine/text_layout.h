// How a label's text is set in its box: translated, set smaller when it is too wide (down to a
// floor), then wrapped where the box is tall enough. Faces are measured through TextMeasure
// alone, so a shaping library can stand behind it without the screens knowing.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui.h"

namespace engine {

class TextMeasure {
  public:
    virtual ~TextMeasure() = default;
    // Width of one line (no '\n') at `fontSize` canvas units per em.
    virtual float lineWidth(std::string_view line, float fontSize, bool bold) const = 0;
    // The advance from one line to the next at `fontSize`.
    virtual float lineHeight(float fontSize, bool bold) const = 0;
};

// Text is never set smaller than this part of its label's size.
inline constexpr float kSmallestTextPart = 0.5f;

struct FittedText {
    std::string text;  // what is drawn, with the line breaks of any wrapping
    float size = 0;    // canvas units per em
    float width = 0;   // of the widest line
    float height = 0;  // of all lines
    int lines = 1;
    bool fits = true;  // within the label's box
};

// The text a label shows now, in the player's language and size, fitted to its box.
FittedText fitLabel(const Label& label, const TextMeasure& measure, float textScale);

}  // namespace engine
