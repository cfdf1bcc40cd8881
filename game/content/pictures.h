// The pictures of the UI, drawn in code: panels, buttons, slot backs, the shape pictures of the
// slots, icons, and the theme's backdrop (sharp and blurred).
#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/image.h"

namespace pictures {

using Pictures = std::vector<std::pair<std::string, engine::Image>>;

// Every sprite the scenes name, drawn for a theme. Touches no shared state but the font cache.
Pictures draw(const std::vector<glm::vec4>& theme);
// Starts drawing them on a worker thread, so that registerAll finds them ready.
void prepare(const std::vector<glm::vec4>& theme);
// Waits for pictures that prepare is still drawing: before the process exits, as the drawing
// reads tables that exit destroys.
void finishPreparing();
// Registers every sprite the scenes name: the prepared ones when they are for this theme, else
// drawn here. Cheap to call again (for a new theme).
void registerAll(const std::vector<glm::vec4>& theme);

// How many pixels at each edge of a framed picture ("panel", "slot", "button") hold its
// corners and shadow: the nine-slice border to draw it with. 0 for the others.
float sliceBorderOf(const std::string& sprite);
// The button picture's height in pixels: drawn at sliceScale = height / this, a button of any
// length keeps round ends.
inline constexpr float kButtonPixelHeight = 128.0f;

// The game's icon for the desktop: a face of the cube in the theme's colours, size x size.
engine::Image appIcon(int size, const std::vector<glm::vec4>& theme);

// Sprite names of the backdrop.
inline constexpr const char* kBackdrop = "bg";
inline constexpr const char* kBackdropBlur = "bg_blur";
// The size it is drawn at: the renderer stretches it over the screen, and it is soft anyway.
inline constexpr int kBackdropWidth = 270, kBackdropHeight = 480;

// Theme t's backdrop at width x height pixels: sharp for the menus, or its blurred twin for
// play. Depends on nothing else, so a cache may keep what it returns.
engine::Image backdrop(int theme, int width, int height, bool blurred);
// Registers theme t's backdrop pair under kBackdrop and kBackdropBlur (nothing when they are
// already that theme's).
void registerBackdrop(int theme);

}  // namespace pictures
