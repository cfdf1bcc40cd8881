// What SDL doesn't tell of an X11 window: whether another window covers it whole. Kept apart
// because Xlib's macros (None, Bool, ...) clash with the engine's names.
#pragma once

#include <functional>

union SDL_Event;
struct SDL_Window;

namespace engine::platform {

// Asks X to report the window's visibility too; false where it isn't an X11 window.
bool watchX11Visibility(SDL_Window* w);
// 1 fully covered, 0 partly or wholly seen, -1 not a visibility event.
int x11Covered(const SDL_Event& e);
// The colour X paints the window in before its first frame (0xRRGGBB); false where it isn't
// an X11 window. Call before the window is shown.
bool setX11Background(SDL_Window* w, unsigned rgb);
// Shows a rectangle of the window's back buffer (GL's pixels, bottom-left origin) and leaves the
// back buffer as it is (GLX_MESA_copy_sub_buffer); empty where GLX doesn't offer that. Call with
// the window's GL context current.
std::function<void(int x, int y, int w, int h)> x11CopySubBuffer(SDL_Window* w);
// The size the X server gives the window, which SDL does not always learn: with no window
// manager a full-screen request is never granted, yet SDL then reports the desktop's size.
// False where it isn't an X11 window.
bool x11WindowSize(SDL_Window* w, int& width, int& height);

}  // namespace engine::platform
