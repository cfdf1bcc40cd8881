// The desktop and phone window: SDL2 with an OpenGL 3.3 core (or ES 3.0) context, its devices fed
// into engine::input(), the app lifecycle, and the GL renderer and SDL audio installed into the
// running Engine. The app's main loop is: pumpEvents, Engine::frame, present.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/image.h"

namespace engine::platform {

class GlRenderer;

// Where open() spent its time, in ms: start-up is one of the game's promises. `devices` (game
// controllers and sensors) is spent after the first frame.
struct OpenTimings {
    double sdl = 0, devices = 0, context = 0, renderer = 0, audio = 0;
};

struct WindowOptions {
    int width = 540;  // window size in the desktop's units; the drawable may be larger (high DPI)
    int height = 960;
    bool vsync = true;
    std::string title = "Zentrel";
    // X11's WM_CLASS: the desktop entry's StartupWMClass, by which a task bar finds the entry's
    // name and icon. $SDL_VIDEO_X11_WMCLASS still wins.
    std::string windowClass = "Zentrel";
    // Draws the window's icon at a size in pixels; asked once the first frame is shown, so the
    // drawing costs the start nothing. Empty: the desktop's generic one.
    std::function<Image(int size)> icon;
    bool frameStats = false;  // logs frame rate, draw calls and render time every two seconds
    bool fullscreen = false;
    // SDL's offscreen video driver: a real GL context with no display (screenshots, tests, CI).
    bool offscreen = false;
    bool audio = true;
    int msaaSamples = -1;                // the renderer's: -1 picks (see RenderOptions)
    std::filesystem::path programCache;  // the renderer's: where shader builds are kept
    // OpenGL ES 3.0 even on the desktop: what phones and the web run, to try it here.
    bool gles = false;
    // 0xRRGGBB the window shows from the moment it opens until the first frame, as a phone's
    // launch screen does (the first frame waits for the GL driver); -1: none.
    int launchColor = -1;
};

class SdlPlatform : public WindowSettings {
  public:
    SdlPlatform();
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Opens the window, GL context, audio and game controllers, and installs the renderer and
    // audio into Engine::current() (which must exist). False (logged) when no window or usable
    // GL context can be had; missing audio is not a failure.
    bool open(const WindowOptions& options = {});
    // Feeds every pending event into engine::input() and handles the lifecycle (pause when
    // minimised or unfocused). False once the player closes the window or SIGTERM/SIGINT
    // arrives: the caller then runs quitApp and flushes the store.
    bool pumpEvents();
    // Shows the frame the renderer drew in the last Engine::frame; does nothing when it drew
    // none (the picture on screen is still the right one).
    void present();
    // Sleeps until an event arrives or `seconds` pass, without polling; true when one is
    // pending. The windowed loop calls it between frames.
    bool waitForEvents(double seconds);
    // Whether the last pumpEvents met any event: input, or a change of the window.
    bool hadEvents() const;
    // Nothing of the window can be seen: minimised, unmapped, fully covered or in the
    // background. The loop then draws nothing and only waits for events.
    bool hidden() const;
    // The last frame as PNG.
    bool screenshot(const std::string& png);
    // Frees the GL objects, closes devices and quits SDL. Also done by the destructor.
    void close();
    bool isOpen() const;

    // While open, also the engine's window settings.
    void setFullscreen(bool on) override;
    bool fullscreen() const override;
    void setVsync(bool on) override;
    bool vsync() const override;

    // Valid while open; the engine's renderer forwards to it.
    GlRenderer* renderer() const;
    bool audioAvailable() const;
    int drawableWidth() const;
    int drawableHeight() const;
    // Seconds from SDL's start to the first present (0 until then).
    double secondsToFirstFrame() const;
    const OpenTimings& openTimings() const;

    // Whether a desktop display is reachable; when not, open with `offscreen`.
    static bool displayAvailable();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
