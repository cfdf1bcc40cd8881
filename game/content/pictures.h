// The pictures of the UI, drawn in code: panels, buttons, slot backs, the shape pictures of the
// slots, icons, and the theme's backdrop (sharp and blurred).
#pragma once

#include <cstddef>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/image.h"

namespace pictures {

// One picture to draw: its sprite name and size, known before it is drawn, so that a renderer
// can make room for all of them at once and take each as it comes.
struct Job {
    std::string name;
    glm::ivec2 size{0};
    std::function<engine::Image()> draw;
};

// Every sprite the scenes name, drawn for a theme. Touches no shared state but the font cache.
std::vector<Job> jobs(const std::vector<glm::vec4>& theme);
// Starts drawing them, and theme t's backdrop pair, beside the main thread: a few pictures ahead
// of arrive, which hands them on. Without threads, arrive draws them itself, a few a frame.
void prepare(const std::vector<glm::vec4>& theme, int backdropTheme);
// Once a frame while prepare's pictures come: reserves every one of them in the sprite library
// (on the first call) and registers what has been drawn since, so the renderer uploads and frees
// each while the rest are still being drawn.
void arrive();
// Bytes of pictures drawn by prepare's worker and not yet handed on. The worker starts another
// only while fewer than kDrawnAhead wait; with the ones handed on in the frame before (freed once
// the renderer uploads them), that is all of them alive beside the sprite atlas.
size_t waitingBytes();
inline constexpr size_t kDrawnAhead = 512 * 1024;
// Stops prepare's drawing and waits for it: before the process exits, as the drawing reads
// tables that exit destroys.
void finishPreparing();
// Registers every sprite the scenes name: the prepared ones when they are for this theme (the
// rest of them at once, when some have not come yet), else drawn here. Cheap to call again.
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
// already that theme's, prepared ones included).
void registerBackdrop(int theme);

}  // namespace pictures
