#include "engine/platform/sdl_platform.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include "engine/platform/gl_api.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/render_scale.h"
#include "engine/platform/sdl_audio.h"
#include "engine/platform/sdl_input.h"
#include "engine/platform/sdl_x11.h"
#include "engine/render.h"

namespace engine::platform {

namespace {

volatile std::sig_atomic_t g_terminate = 0;
void onTerminate(int) {
    g_terminate = 1;
}

// The engine owns its backends; these hand the work to ours, which live as long as the window
// (so neither side can outlive the GL context or the audio device it uses).
class ForwardingRenderer : public Renderer {
  public:
    explicit ForwardingRenderer(std::shared_ptr<GlRenderer> r) : r_(std::move(r)) {}
    void render(Engine& e) override { r_->render(e); }
    bool screenshot(const std::string& path) override { return r_->screenshot(path); }

  private:
    std::shared_ptr<GlRenderer> r_;
};

class ForwardingAudio : public AudioBackend {
  public:
    explicit ForwardingAudio(std::shared_ptr<SdlAudio> a) : a_(std::move(a)) {}
    void play(const ClipRef& clip, float volume) override {
        record(clip);
        a_->enqueue(clip, volume);
    }
    void setMusic(const MusicRef& track, float fadeSeconds) override {
        AudioBackend::setMusic(track, fadeSeconds);
        a_->setMusic(track, fadeSeconds);
    }
    void setMusicGain(float gain) override {
        AudioBackend::setMusicGain(gain);
        a_->setMusicGain(gain);
    }

  private:
    std::shared_ptr<SdlAudio> a_;
};

// Loading Mesa's driver (a compiler inside) takes about 30 ms; on a worker it overlaps with
// SDL's start and the window's creation, and the context then finds it loaded. Mesa's drivers
// are one file under many names, so this is the same library a GPU's driver is. Kept loaded:
// their unloading at exit reads as leaks from unknown modules under the sanitizers.
void loadMesa() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* libs[] = {
        "libGLX_mesa.so.0", "libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"};
    for (const char* lib : libs) dlopen(lib, RTLD_NOW | RTLD_NODELETE);
#endif
}

}  // namespace

#ifdef ZENTREL_SANITIZE
// LeakSanitizer's exit scan reads the dynamic TLS it saw handed out, and Mesa's (which stays
// loaded, above) can give it a range that is no memory: its tracer then dies of a segfault after
// every test passed. Leaks are still looked for everywhere else.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
// SDL's X11 video talks to the session bus through libdbus, which keeps a buffer for the life of
// the process: not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

namespace {

double secondsSince(Uint64 start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

#ifdef __EMSCRIPTEN__
namespace {
// clang-format off
// Said over the canvas while the browser holds the context back: the canvas itself can show
// nothing then.
EM_JS(void, showContextLost, (int lost), {
    var id = "zentrel-context-lost";
    var el = document.getElementById(id);
    if (!lost) {
        if (el) el.remove();
        return;
    }
    if (el) return;
    el = document.createElement("div");
    el.id = id;
    el.setAttribute("role", "status");
    el.textContent = "The browser took the game's picture away. It comes back with your game as it was.";
    el.style.cssText = "position:fixed;left:10%;right:10%;top:40%;padding:16px;z-index:10;" +
        "text-align:center;font:18px sans-serif;color:#fff;background:rgba(0,0,0,0.75);" +
        "border-radius:12px;pointer-events:none";
    document.body.appendChild(el);
});
// The toolchain enables WebGL's extensions once for a context; a restored one has none on.
EM_JS(void, enableGlExtensionsAgain, (), {
    if (GL.currentContext) {
        GL.currentContext.initExtensionsDone = false;
        GL.initExtensions(GL.currentContext);
    }
});
// SDL asks for a canvas that drops its frame at each present. One that keeps it lets the
// renderer redraw only what moved, straight into it, with no full-canvas copy of its own.
EM_JS(void, keepCanvasFrames, (), {
    var proto = HTMLCanvasElement.prototype;
    if (proto.zentrelKeepsFrames) return;
    proto.zentrelKeepsFrames = true;
    var getContext = proto.getContext;
    proto.getContext = function(type, attributes) {
        if (this.id === "canvas" && type === "webgl2" && attributes)
            attributes = Object.assign({}, attributes, {preserveDrawingBuffer: true});
        return getContext.call(this, type, attributes);
    };
});
// clang-format on

}  // namespace
#endif

#ifdef __EMSCRIPTEN__
// In web/library.js: links in the toolchain's script helpers that SDL's audio calls.
extern "C" void zentrel_link_sdl_helpers();
#endif

struct SdlPlatform::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::shared_ptr<GlRenderer> renderer;
    std::shared_ptr<SdlAudio> audio;
    SdlEventTranslator translator;
    std::vector<SDL_Sensor*> sensors;
    WindowOptions options;
    bool quit = false;
    bool fullscreen = false;
    bool vsync = true;
    bool devicesOpen = false;
    bool hadEvents = false;
    // An event the wait between frames took off the queue, handled first by the next pump.
    bool holding = false;
    SDL_Event held{};
    bool unmapped = false, minimised = false, covered = false, background = false;
    int drawableW = 1, drawableH = 1;
    // Shows part of the window's buffer and keeps it: set where a software rasteriser draws,
    // whose swap is a copy of the whole window by the CPU.
    std::function<void(int, int, int, int)> copySubBuffer;
#ifdef __EMSCRIPTEN__
    // The browser gave the context back; its objects are not made again yet.
    bool contextRestored = false;
    RenderScaleGovernor renderScale;
    Uint64 lastDrawn = 0;
#endif
    std::string runtimeDir;  // made by us when XDG_RUNTIME_DIR was unset
    struct sigaction oldTerm {
    }, oldInt{};
    bool signalsInstalled = false;

    OpenTimings timings;
    Uint64 initCounter = 0;
    double firstFrame = 0.0;
    bool presented = false;
    Uint64 statsStart = 0;
    int statsFrames = 0;

    // The window's size as X gave it, where SDL believes another; 0 while they agree.
    int grantedW = 0, grantedH = 0;
    void checkGrantedSize() {
        grantedW = grantedH = 0;
#ifndef __EMSCRIPTEN__
        int sw = 0, sh = 0, xw = 0, xh = 0;
        SDL_GetWindowSize(window, &sw, &sh);
        if (fullscreen && platform::x11WindowSize(window, xw, xh) && (xw != sw || xh != sh)) {
            grantedW = xw;
            grantedH = xh;
        }
#endif
    }

    void updateSizes() {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
#ifdef __EMSCRIPTEN__
        sizeCanvas();
#else
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        // X11 draws a pixel a point, so the window's real size is the drawable's too. Asked
        // again each frame while it differs: a window manager may grant the request late.
        if (grantedW > 0) checkGrantedSize();
        if (grantedW > 0) ww = drawableW = grantedW, wh = drawableH = grantedH;
#endif
        translator.setSizes(ww, wh, drawableW, drawableH);
        input().setScreenSize(drawableW, drawableH);
        if (renderer) renderer->setTargetSize(drawableW, drawableH);
    }

#ifdef __EMSCRIPTEN__
    // SDL sizes the canvas at the CSS size; its backing store is ours to scale. Setting a
    // canvas's size clears it, so only when it changes.
    void sizeCanvas() {
        double cssW = 1, cssH = 1;
        emscripten_get_element_css_size("#canvas", &cssW, &cssH);
        const CanvasSize want =
            cappedCanvasSize(cssW, cssH, emscripten_get_device_pixel_ratio(), renderScale.cap());
        int cw = 0, ch = 0;
        emscripten_get_canvas_element_size("#canvas", &cw, &ch);
        if (cw != want.width || ch != want.height) {
            emscripten_set_canvas_element_size("#canvas", want.width, want.height);
            if (renderer) renderer->invalidate();
        }
        drawableW = want.width;
        drawableH = want.height;
    }

    void noteFrameTime() {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double gap = lastDrawn ? secondsSince(lastDrawn) * 1000.0 : 1e9;
        lastDrawn = now;
        if (renderScale.frameDrawn(gap, renderer && renderer->stats().steadyChange))
            log("RENDER: the canvas is drawn at " + std::to_string(renderScale.cap()).substr(0, 4) +
                " pixels a CSS pixel at most");
    }

    void watchContext() {
        auto lost = [](int, const void*, void* self) -> EM_BOOL {
            auto& im = *static_cast<Impl*>(self);
            im.contextRestored = false;
            if (im.renderer) im.renderer->contextLost();
            log("RENDER: the browser took the GL context away");
            showContextLost(1);
            return EM_TRUE;  // asks the browser to give it back
        };
        auto restored = [](int, const void*, void* self) -> EM_BOOL {
            static_cast<Impl*>(self)->contextRestored = true;
            return EM_TRUE;
        };
        emscripten_set_webglcontextlost_callback("#canvas", this, EM_TRUE, lost);
        emscripten_set_webglcontextrestored_callback("#canvas", this, EM_TRUE, restored);
    }

    // On the frame's own turn, not inside the browser's event: every GL object again.
    void rebuildIfRestored() {
        if (!contextRestored || !renderer) return;
        contextRestored = false;
        SDL_GL_MakeCurrent(window, context);
        enableGlExtensionsAgain();
        if (renderer->rebuild(true)) showContextLost(0);
    }
#endif

    // Gamepads, sensors and sound open after the first frame is shown: the splash makes no
    // sound and the player can't reach for a pad sooner, so the frame is on screen that much
    // earlier (without a sound card, opening audio alone takes about 100 ms).
    void openDevices() {
        devicesOpen = true;
        setIcon();
        Uint64 start = SDL_GetPerformanceCounter();
        if (options.audio) {
            auto a = std::make_shared<SdlAudio>();
            if (a->open()) {
                audio = a;
                if (Engine* e = Engine::currentOrNull())
                    e->setAudio(std::make_unique<ForwardingAudio>(a));
                a->setPaused(translator.paused());
            } else {
                if (!logEchoes())
                    std::fprintf(stderr,
                                 "zentrel: no sound device, the game plays without sound\n");
                log("AUDIO: no sound device, the game plays without sound");
            }
        }
        timings.audio = secondsSince(start) * 1000.0;
        start = SDL_GetPerformanceCounter();
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            log(std::string("GAMEPAD: unavailable: ") + SDL_GetError());
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
            for (int i = 0; i < SDL_NumSensors(); ++i)
                if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
                    if (SDL_Sensor* s = SDL_SensorOpen(i)) {
                        sensors.push_back(s);
                        translator.addAccelerometer(SDL_SensorGetInstanceID(s));
                    }
        }
        timings.devices = secondsSince(start) * 1000.0;
    }

    // What can be seen of the window; a window seen again must be drawn again, as the
    // picture it showed may be gone.
    void noteVisibility(const SDL_Event& e) {
        const bool wasHidden = isHidden();
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_HIDDEN:
                    unmapped = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    unmapped = false;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimised = false;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (renderer) renderer->invalidate();
                    break;
                default:
                    break;
            }
        } else if (e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_DIDENTERBACKGROUND) {
            background = true;
        } else if (e.type == SDL_APP_WILLENTERFOREGROUND || e.type == SDL_APP_DIDENTERFOREGROUND) {
            background = false;
        } else if (const int c = x11Covered(e); c >= 0) {
            covered = c == 1;
        }
        if (wasHidden && !isHidden() && renderer) renderer->invalidate();
    }
    bool isHidden() const {
        return unmapped || minimised || covered || background;
    }

    void applyPause(bool paused) {
        if (audio) audio->setPaused(paused);
        if (Engine* e = Engine::currentOrNull()) e->pauseApp(paused);
    }

    // 128 pixels: what a task bar or window switcher shows at most; it scales down well.
    void setIcon() {
        if (!options.icon || options.offscreen) return;
        const Image img = options.icon(128);
        if (img.empty()) return;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.rgba.data()),
                                                            img.width, img.height, 32,
                                                            img.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!s) return;
        SDL_SetWindowIcon(window, s);  // copies the pixels
        SDL_FreeSurface(s);
    }

    bool makeContext(bool es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#ifdef __EMSCRIPTEN__
        // A canvas that keeps its frame is drawn into directly, so it needs the depth buffer.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        keepCanvasFrames();
#else
        // The renderer draws into its own buffers and copies the frame in, so the window needs
        // no depth buffer (2 MB at 540x960 on a software driver) nor multisampling (which costs
        // a software driver twice as long to set up).
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
#ifdef __EMSCRIPTEN__
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;  // scaled by sizeCanvas
#else
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const bool launch = options.launchColor >= 0 && !options.offscreen;
        if (launch) flags |= SDL_WINDOW_HIDDEN;  // shown once it has its colour
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        if (!window) return false;
        if (launch) {
            setX11Background(window, static_cast<unsigned>(options.launchColor));
            SDL_ShowWindow(window);
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            SDL_DestroyWindow(window);
            window = nullptr;
            return false;
        }
        fullscreen = options.fullscreen;
        return true;
    }

    bool makeAnyContext() {
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__) || defined(__IPHONEOS__)
        return makeContext(true);
#else
        return options.gles ? makeContext(true) : makeContext(false) || makeContext(true);
#endif
    }

    // The process's environment and SDL's hints, before SDL starts; true when the window's
    // class was set here, to be taken back once the window exists.
    bool setEnvironment() {
        // SDL complains on every start without a runtime folder (CI, containers).
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        if (!xdg || !*xdg) {
            char tmpl[] = "/tmp/zentrel-runtime-XXXXXX";
            if (mkdtemp(tmpl)) {
                runtimeDir = tmpl;
                setenv("XDG_RUNTIME_DIR", tmpl, 1);
            }
        }
        if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // SDL reads it when it creates the window (else the class is the executable's name);
        // it is taken back after, so that what xdg-open starts doesn't inherit it.
        const bool setClass = !options.windowClass.empty() && !std::getenv("SDL_VIDEO_X11_WMCLASS");
        if (setClass) setenv("SDL_VIDEO_X11_WMCLASS", options.windowClass.c_str(), 1);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours tell pumpEvents
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#ifdef __EMSCRIPTEN__
        zentrel_link_sdl_helpers();
#endif
        return setClass;
    }

    bool installRenderer(Engine& engine) {
        renderer = std::make_shared<GlRenderer>();
#ifdef __EMSCRIPTEN__
        sizeCanvas();
        watchContext();
#else
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
#endif
        RenderOptions ro;
        ro.msaaSamples = options.msaaSamples;
        // For measuring one way against another on the same machine.
        if (const char* s = std::getenv("ZENTREL_SMOOTHING")) {
            const std::string_view v(s);
            ro.smoothing = v == "off"      ? Smoothing::Off
                           : v == "msaa"   ? Smoothing::Multisample
                           : v == "filter" ? Smoothing::EdgeFilter
                                           : Smoothing::Auto;
        }
        ro.programCache = options.programCache;
        if (!renderer->init(drawableW, drawableH, ro)) return false;
        if (!options.offscreen && renderer->softwareRasteriser())
            copySubBuffer = x11CopySubBuffer(window);
        renderer->setWindowKeepsFrame(bool(copySubBuffer));
        if (copySubBuffer) log("WINDOW: a frame shows only what it changed");
        updateSizes();
        engine.setRenderer(std::make_unique<ForwardingRenderer>(renderer));
        setClipboardBackend([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
        return true;
    }

    void installSignals() {
        struct sigaction sa {};
        sa.sa_handler = onTerminate;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, &oldTerm);
        sigaction(SIGINT, &sa, &oldInt);
        signalsInstalled = true;
    }

    // What is seen of the window, and the frames' timings, from now on.
    void startWatching() {
        unmapped = minimised = covered = background = false;
        if (!options.offscreen) watchX11Visibility(window);
        statsStart = SDL_GetPerformanceCounter();
        statsFrames = 0;
        presented = false;
        firstFrame = 0.0;
    }
};

SdlPlatform::SdlPlatform() : impl_(std::make_unique<Impl>()) {}
SdlPlatform::~SdlPlatform() {
    close();
}

#ifdef __EMSCRIPTEN__
// The page calls this when a phone's back key (the browser's history back) is pressed: the game
// takes it as Escape, as it takes the back key on a phone.
extern "C" EMSCRIPTEN_KEEPALIVE void zentrel_back() {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_ESCAPE;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        SDL_PushEvent(&e);
    }
}
#endif

bool SdlPlatform::displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

bool SdlPlatform::open(const WindowOptions& options) {
    auto& im = *impl_;
    if (im.window) return true;
    Engine* engine = Engine::currentOrNull();
    if (!engine) {
        log("WINDOW: open needs an Engine to draw");
        return false;
    }
    im.options = options;
    im.quit = false;
    g_terminate = 0;

    // Mesa's software rasteriser starts a thread per core; past four, at a phone's window
    // size, they cost more in handing work round than they save (a drag frame on a full
    // board: 11.8 ms of CPU with 15, 9.8 with 4). GPU drivers don't read it.
    setenv("LP_NUM_THREADS", "4", 0);
#ifdef __EMSCRIPTEN__
    loadMesa();  // nothing to load: the browser's WebGL is there already, and no threads
    struct NoDriver {
        void join() {}
    } driver;
#else
    std::thread driver(loadMesa);
#endif
    const bool setClass = im.setEnvironment();
    GlRenderer::prepareFont();  // on a worker, while SDL and the driver load
    im.initCounter = SDL_GetPerformanceCounter();
    Uint64 phase = im.initCounter;
    auto lap = [&phase](double& into) {
        into = secondsSince(phase) * 1000.0;
        phase = SDL_GetPerformanceCounter();
    };
    im.timings = {};
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log(std::string("WINDOW: SDL video failed: ") + SDL_GetError());
        driver.join();
        if (setClass) unsetenv("SDL_VIDEO_X11_WMCLASS");
        return false;
    }
    lap(im.timings.sdl);

    const bool ok = im.makeAnyContext();
    driver.join();
    if (setClass) unsetenv("SDL_VIDEO_X11_WMCLASS");
    if (!ok) {
        log(std::string("WINDOW: no OpenGL 3.3 or ES 3.0 context: ") + SDL_GetError());
        close();
        return false;
    }
    SDL_GL_MakeCurrent(im.window, im.context);
    im.vsync = !options.vsync;
    setVsync(options.vsync);
    lap(im.timings.context);

    if (!im.installRenderer(*engine)) {
        close();
        return false;
    }
    engine->setWindowSettings(this);
    lap(im.timings.renderer);
    im.installSignals();
    im.startWatching();
    log("WINDOW: " + std::to_string(im.drawableW) + "x" + std::to_string(im.drawableH) +
        " pixels, " + SDL_GetCurrentVideoDriver() + (glIsDesktop() ? ", GL core" : ", GLES"));
    return true;
}

bool SdlPlatform::pumpEvents() {
    auto& im = *impl_;
    if (!im.window) return false;
    if (im.presented && !im.devicesOpen) im.openDevices();
    SDL_Event e;
    im.hadEvents = false;
    while (im.holding ? (e = im.held, im.holding = false, true) : SDL_PollEvent(&e) == 1) {
        im.hadEvents = true;
        im.noteVisibility(e);
        switch (im.translator.handle(e, input())) {
            case AppRequest::Quit:
                im.quit = true;
                break;
            case AppRequest::PauseChanged:
                im.applyPause(im.translator.paused());
                break;
            case AppRequest::ToggleFullscreen:
                setFullscreen(!im.fullscreen);
                break;
            case AppRequest::Resized:
            case AppRequest::None:
                break;
        }
    }
    if (g_terminate) im.quit = true;
#ifdef __EMSCRIPTEN__
    im.rebuildIfRestored();
#endif
    // Every pump, not just on resize events: a new Engine resets the screen size to its config.
    im.updateSizes();
    return !im.quit;
}

void SdlPlatform::present() {
    auto& im = *impl_;
    if (!im.window || !im.renderer || !im.renderer->stats().drawn) return;
    if (im.copySubBuffer) {
        const RenderStats& s = im.renderer->stats();
        im.copySubBuffer(s.changedX, s.changedY, s.changedW, s.changedH);
    } else {
        SDL_GL_SwapWindow(im.window);
    }
#ifdef __EMSCRIPTEN__
    im.noteFrameTime();
#endif
    if (!im.presented) {
        im.presented = true;
        im.firstFrame = secondsSince(im.initCounter);
    }
    if (im.options.frameStats) {
        ++im.statsFrames;
        const double elapsed = secondsSince(im.statsStart);
        if (elapsed >= 2.0) {
            const RenderStats& s = im.renderer->stats();
            char line[160];
            std::snprintf(line, sizeof line,
                          "FRAME: %.1f fps, %d draw calls, render %.2f ms (%.2f ms CPU)",
                          im.statsFrames / elapsed, s.drawCalls, s.wallMs, s.cpuMs);
            log(line);
            im.statsStart = SDL_GetPerformanceCounter();
            im.statsFrames = 0;
        }
    }
}

bool SdlPlatform::waitForEvents(double seconds) {
    auto& im = *impl_;
    if (!im.window) return false;
    if (im.holding) return true;
    const int ms = static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 1000.0));
    im.holding = SDL_WaitEventTimeout(&im.held, ms) == 1;
    return im.holding;
}

bool SdlPlatform::hadEvents() const {
    return impl_->hadEvents;
}

bool SdlPlatform::hidden() const {
    return impl_->window && impl_->isHidden();
}

bool SdlPlatform::screenshot(const std::string& png) {
    return impl_->renderer && impl_->renderer->screenshot(png);
}

void SdlPlatform::close() {
    auto& im = *impl_;
    if (Engine* e = Engine::currentOrNull(); e && &e->windowSettings() == this)
        e->setWindowSettings(nullptr);
    setClipboardBackend(nullptr);
    // A window that failed to open may have left the font bake running; the process may be
    // about to exit and free what it reads.
    GlRenderer::finishFont();
#ifdef __EMSCRIPTEN__
    if (im.window) {
        emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, nullptr);
        emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, nullptr);
        showContextLost(0);
    }
#endif
    if (im.renderer) {
        if (im.context) SDL_GL_MakeCurrent(im.window, im.context);
        im.renderer->release();
        im.renderer.reset();
    }
    if (im.audio) {
        im.audio->close();
        im.audio.reset();
    }
    im.holding = false;
    im.translator.closeDevices();
    im.devicesOpen = false;
    for (SDL_Sensor* s : im.sensors) SDL_SensorClose(s);
    im.sensors.clear();
    if (im.context) SDL_GL_DeleteContext(im.context);
    if (im.window) SDL_DestroyWindow(im.window);
    const bool wasOpen = im.context || im.window || SDL_WasInit(SDL_INIT_VIDEO);
    im.context = nullptr;
    im.window = nullptr;
    if (wasOpen) SDL_Quit();
    if (im.signalsInstalled) {
        sigaction(SIGTERM, &im.oldTerm, nullptr);
        sigaction(SIGINT, &im.oldInt, nullptr);
        im.signalsInstalled = false;
    }
    if (!im.runtimeDir.empty()) {
        rmdir(im.runtimeDir.c_str());
        unsetenv("XDG_RUNTIME_DIR");
        im.runtimeDir.clear();
    }
}

bool SdlPlatform::isOpen() const {
    return impl_->window != nullptr;
}

void SdlPlatform::setFullscreen(bool on) {
    auto& im = *impl_;
    if (!im.window || on == im.fullscreen) return;
    if (SDL_SetWindowFullscreen(im.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log(std::string("WINDOW: full screen failed: ") + SDL_GetError());
        return;
    }
    im.fullscreen = on;
    im.checkGrantedSize();
    im.updateSizes();
    if (onFullscreenChanged) onFullscreenChanged(on);
}

bool SdlPlatform::fullscreen() const {
    return impl_->fullscreen;
}

void SdlPlatform::setVsync(bool on) {
    auto& im = *impl_;
    if (!im.context || on == im.vsync) return;
    if (on) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive where offered
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    im.vsync = on;
}

bool SdlPlatform::vsync() const {
    return impl_->vsync;
}
GlRenderer* SdlPlatform::renderer() const {
    return impl_->renderer.get();
}
bool SdlPlatform::audioAvailable() const {
    return impl_->audio != nullptr;
}
int SdlPlatform::drawableWidth() const {
    return impl_->drawableW;
}
int SdlPlatform::drawableHeight() const {
    return impl_->drawableH;
}
double SdlPlatform::secondsToFirstFrame() const {
    return impl_->firstFrame;
}
const OpenTimings& SdlPlatform::openTimings() const {
    return impl_->timings;
}

}  // namespace engine::platform
