// Where this system keeps the faces the game draws with. Fontconfig knows what a distribution or
// the player installed (and what stands in for a face that isn't there); the fixed paths of
// FontFiles are the fallback where it knows nothing, as on the web or a phone.
#pragma once

#include <string>
#include <vector>

#include "engine/image.h"

namespace engine::platform {

struct FontSearch {
    // The faces found; one found nowhere keeps its fallback path (which isn't there).
    FontFiles files;
    // What was found nowhere, by name ("text", "bold text", "icons").
    std::vector<std::string> missing;
    bool found(const std::string& face) const;
};

// DejaVu Sans or the sans-serif face fontconfig gives for it (any that covers printable ASCII),
// its bold, and Material Icons (that family only: another font's private-use glyphs would draw
// the wrong pictures). A face fontconfig doesn't give as a readable TrueType or CFF file is taken
// from `fallback` when that file can be read. Runs fontconfig's configuration afresh each call
// and frees it after: nothing of it stays resident.
FontSearch findSystemFonts(const FontFiles& fallback = {});

}  // namespace engine::platform
