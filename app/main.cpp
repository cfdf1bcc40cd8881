// zentrel: the game. Opens its window, or runs headless; plays a script when given one.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/game_replay.h"
#include "app/options.h"
#include "app/script_runner.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/data_lock.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/i18n.h"
#include "engine/log.h"
#include "engine/mixer.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/program_cache.h"
#include "engine/platform/sdl_platform.h"
#include "engine/platform/system_fonts.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/video_ads.h"
#include "engine/worker.h"
#include "game/content/pictures.h"
#include "game/content/themes.h"
#include "game/core/game_record_keeper.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"
#include "game/core/version.h"
#include "game/pieces/main_control.h"
#include "game/reports/analytics_sink.h"
#include "game/reports/online_scores.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/splash_scene.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

// The windowed loop's rates when little moves (see pace in main).
constexpr auto kLivelyGrace = std::chrono::milliseconds(250);
constexpr double kDecorativeFrame = 1.0 / 15.0;
constexpr double kIdleTick = 1.0 / 20.0;
void onSignal(int) {
    g_stop = 1;
}

// Times of the frames that were drawn, on the main thread, from the input poll to the end of
// the buffer swap (where a software rasteriser finishes the frame), excluding the wait for the
// next frame: wall time, which includes waits for the GL driver, and the thread's own CPU time.
struct FrameStats {
    std::vector<double> totalMs, renderMs, totalCpuMs, renderCpuMs;
    const char* what = "all frames";
    void add(double total, double render, double totalCpu, double renderCpu) {
        totalMs.push_back(total);
        renderMs.push_back(render);
        totalCpuMs.push_back(totalCpu);
        renderCpuMs.push_back(renderCpu);
    }
    void print() const {
        if (totalMs.empty()) return;
        auto pct = [](std::vector<double> v, double p) {
            std::sort(v.begin(), v.end());
            return v[std::min(v.size() - 1,
                              static_cast<size_t>(p * static_cast<double>(v.size())))];
        };
        auto line = [&](const char* kind, const std::vector<double>& total,
                        const std::vector<double>& render) {
            std::vector<double> logic(total.size());
            for (size_t i = 0; i < total.size(); ++i) logic[i] = total[i] - render[i];
            std::fprintf(stderr,
                         "frame stats, %s, %zu frames, %s (ms): total p50 %.3f p99 %.3f | render "
                         "p50 %.3f p99 %.3f | logic p50 %.3f p99 %.3f\n",
                         what, total.size(), kind, pct(total, 0.5), pct(total, 0.99),
                         pct(render, 0.5), pct(render, 0.99), pct(logic, 0.5), pct(logic, 0.99));
        };
        line("wall", totalMs, renderMs);
        line("main-thread CPU", totalCpuMs, renderCpuMs);
    }
};

int finish(engine::Engine& e, const Options& o) {
    e.quitApp();
    game::flushStore();
    if (!o.screenshot) return 0;
    errno = 0;
    if (e.renderer().screenshot(*o.screenshot)) return 0;
    const int writeError = errno;
    // The file was fine at the start; say what stopped it now.
    std::string why = unwritableFile(*o.screenshot);
    if (why.empty())
        why = engine::logContains("SCREENSHOT: nothing drawn yet") ? "no frame was drawn"
              : writeError != 0                                    ? std::strerror(writeError)
                                                                   : "the picture was refused";
    std::fprintf(stderr, "zentrel: cannot write the screenshot to %s: %s\n", o.screenshot->c_str(),
                 why.c_str());
    return 1;
}

// Peak resident memory of this process, in MB (0 where /proc is missing).
double peakResidentMB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
}

// Resident memory of the GL driver's own libraries, in MB: a software driver brings a whole
// compiler, which no choice of ours makes smaller.
double driverLibrariesMB() {
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return 0;
    char line[512];
    bool driver = false;
    double kb = 0, rss = 0;
    while (std::fgets(line, sizeof line, f)) {
        const std::string_view l(line);
        if (l.find(" r") != std::string_view::npos &&
            std::isxdigit(static_cast<unsigned char>(l[0])) && l.find('-') < l.find(' ')) {
            driver = false;
            for (const char* lib :
                 {"/dri/", "libLLVM", "libgallium", "libGL", "libEGL", "libglapi", "libz3"})
                if (l.find(lib) != std::string_view::npos) driver = true;
        } else if (driver && std::sscanf(line, "Rss: %lf kB", &rss) == 1) {
            kb += rss;
        }
    }
    std::fclose(f);
    return kb / 1024.0;
}

const auto g_processStart = std::chrono::steady_clock::now();

#ifdef __EMSCRIPTEN__
// clang-format off
// Tells the page the first frame is on screen, so that it takes its loading bar down.
EM_JS(void, pageFrameShown, (), {
    if (Module.zentrelFrameShown) Module.zentrelFrameShown();
});
// The player quit: the page says so, since a tab cannot close itself.
EM_JS(void, pageGameEnded, (), {
    if (Module.zentrelEnded) Module.zentrelEnded();
});
// clang-format on
// The browser drives the frames; this runs one.
std::function<bool()> g_webFrame, g_webFrameDue;
std::function<void()> g_webFinish;
void webFrame() {
    if (!g_webFrameDue()) return;
    if (!g_webFrame()) {
        emscripten_cancel_main_loop();
        g_webFinish();
        pageGameEnded();
    }
}
#endif

double msSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                     g_processStart)
        .count();
}

// Milestones from process start to the first frame, printed with the frame stats.
struct StartupTrace {
    std::vector<std::pair<const char*, double>> marks;
    double firstRenderMs = 0;
    double menuFrameMs = 0, menuRenderMs = 0;  // the frame that builds and shows the menu
    void mark(const char* what) { marks.emplace_back(what, msSinceStart()); }
    void print(const engine::platform::OpenTimings* window) const {
        std::fprintf(stderr, "start-up (ms after start):");
        for (const auto& [what, at] : marks) std::fprintf(stderr, " %s %.1f", what, at);
        if (window)
            std::fprintf(stderr,
                         " | window: sdl %.1f, devices %.1f, context %.1f, renderer %.1f, audio "
                         "%.1f",
                         window->sdl, window->devices, window->context, window->renderer,
                         window->audio);
        std::fprintf(stderr, " | first render %.1f | menu frame %.1f, render %.1f", firstRenderMs,
                     menuFrameMs, menuRenderMs);
        std::fprintf(stderr, "\n");
    }
};

void tuneHeap() {
#ifdef __GLIBC__
    // Pictures and their blurs are drawn in large scratch buffers; glibc's default lets freed
    // ones raise the threshold and stay in the heap for good. Fixed, they go back at once.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // One heap for every thread: the workers and the driver's threads allocate little, and
    // each extra arena kept its own resident pages (0.3 MB at the menu).
    mallopt(M_ARENA_MAX, 1);
#endif
}

// The runs that answer and end without a game: --help, --version, --icon. Nothing: play.
std::optional<int> answerWithoutPlaying(const Options& o) {
    if (o.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("zentrel %s\n", zentrel::version());
        return 0;
    }
    if (!o.icon) return std::nullopt;
    const auto& [size, file] = *o.icon;
    if (const std::string why = unwritableFile(file); !why.empty()) {
        std::fprintf(stderr, "zentrel: cannot write the icon to %s: %s\n", file.c_str(),
                     why.c_str());
        return 2;
    }
    if (!engine::platform::writePng(pictures::appIcon(size, themes::colors(1)), file)) {
        std::fprintf(stderr, "zentrel: cannot write the icon to %s\n", file.c_str());
        return 1;
    }
    return 0;
}

void installTestHooks() {
    if (std::getenv("ZENTREL_LOG")) engine::setLogEcho(true);
    // Test-only: dies inside the Nth save, half its changes written, as a kill at that moment.
    if (const char* n = std::getenv("ZENTREL_TEST_KILL_IN_SAVE")) {
        const int at = std::atoi(n);
        engine::setStoreFaultHook([at](int save) {
            if (save == at) std::_Exit(137);
            return false;
        });
    }
}

// A replay plays its recording as a script, with its seed, in a folder of its own unless one
// is named (kept in `replayDir`, removed at the end). On failure: the exit status.
std::optional<int> prepareReplay(Options& o, std::optional<std::filesystem::path>& replayDir) {
    if (const std::string why = unreadableFile(*o.replay); !why.empty()) {
        std::fprintf(stderr, "zentrel: cannot read the recorded game %s: %s\n", o.replay->c_str(),
                     why.c_str());
        return 2;
    }
    const auto seed = replaySeed(*o.replay);
    if (!seed) {
        std::fprintf(stderr, "zentrel: %s is not a recorded game\n", o.replay->c_str());
        return 2;
    }
    // Played in a folder of its own: the player's store is never touched. Its name is
    // not to be guessed, so nobody can lay a link in its place beforehand.
    if (!o.dataDir) {
        std::error_code tmpError;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(tmpError);
        if (tmpError || tmp.empty()) tmp = "/tmp";
        std::string name = (tmp / "zentrel-replay-XXXXXX").string();
        if (!::mkdtemp(name.data())) {
            std::fprintf(stderr, "zentrel: cannot make a folder for the replay in %s: %s\n",
                         tmp.c_str(), std::strerror(errno));
            return 1;
        }
        replayDir = name;
        o.dataDir = name;
    }
    o.seed = *seed;
    o.script = *o.replay;
    if (!o.screenshot) o.headless = true;
    return std::nullopt;
}

// Files named on the command line are checked before any window opens: a run must not play to
// its end and only then find it cannot write its picture. On failure: the exit status.
std::optional<int> checkScreenshotFile(const Options& o) {
    if (o.audioOut)
        if (const std::string why = unwritableFile(*o.audioOut); !why.empty()) {
            std::fprintf(stderr, "zentrel: cannot write the sound to %s: %s\n", o.audioOut->c_str(),
                         why.c_str());
            return 2;
        }
    if (!o.screenshot) return std::nullopt;
    if (const std::string why = unwritableFile(*o.screenshot); !why.empty()) {
        std::fprintf(stderr, "zentrel: cannot write the screenshot to %s: %s\n",
                     o.screenshot->c_str(), why.c_str());
        return 2;
    }
    return std::nullopt;
}

std::optional<int> openScript(const Options& o, std::ifstream& scriptFile) {
    if (!o.script || *o.script == "-") return std::nullopt;
    std::string why = unreadableFile(*o.script);
    if (why.empty()) {
        scriptFile.open(*o.script);
        if (!scriptFile) why = std::strerror(errno);
    }
    if (why.empty()) return std::nullopt;
    std::fprintf(stderr, "zentrel: cannot read the script %s: %s\n", o.script->c_str(),
                 why.c_str());
    return 2;
}

// Where the store lives; empty: nowhere, nothing is kept. On failure: the exit status.
std::optional<int> chooseDataFolder(const Options& o, std::filesystem::path& dir) {
    // A relative --data-dir is taken from the folder the game was started in, once, so that
    // every message names the real place.
    std::error_code ec;
    dir = o.dataDir ? std::filesystem::absolute(*o.dataDir, ec) : engine::defaultStoreDirectory();
#ifdef __EMSCRIPTEN__
    // The page found no storage (a private window): play on, keeping nothing.
    const bool noStorage = !o.dataDir && std::getenv("ZENTREL_NO_STORAGE");
    if (noStorage) dir.clear();
#else
    const bool noStorage = false;
#endif
    if (o.dataDir && (ec || o.dataDir->empty())) {
        std::fprintf(stderr, "zentrel: cannot use the data folder \"%s\"\n", o.dataDir->c_str());
        return 2;
    }
    if (std::error_code kind; o.dataDir && std::filesystem::exists(dir, kind) &&
                              !std::filesystem::is_directory(dir, kind)) {
        std::fprintf(stderr, "zentrel: cannot use the data folder \"%s\": it is not a folder\n",
                     o.dataDir->c_str());
        return 2;
    }
    if (noStorage)
        std::fprintf(stderr,
                     "zentrel: this browser gives the page no storage; nothing is kept "
                     "after it closes\n");
    else if (dir.empty())
        std::fprintf(stderr,
                     "zentrel: no home folder is known ($HOME and $XDG_DATA_HOME unset); nothing "
                     "is kept after this run (use --data-dir DIR)\n");
    return std::nullopt;
}

// One game owns the data folder for its whole run: two writing their changes into one store
// would leave a board neither had. A second one plays on, keeping nothing there.
engine::DataLock lockData(const std::filesystem::path& dir) {
    engine::DataLock dataLock;
    if (!dir.empty()) dataLock = engine::lockDataFolder(dir);
    if (dataLock.inUse())
        std::fprintf(stderr,
                     "zentrel: Zentrel is already open with the data folder %s: this copy plays "
                     "without saving\n",
                     dir.c_str());
    else if (!dir.empty() && dataLock.state() == engine::DataLock::State::Unlocked)
        std::fprintf(stderr, "zentrel: the data folder is not locked (%s)\n",
                     dataLock.why().c_str());
    if (!dir.empty() && !dataLock.inUse()) analytics::setFolder(dir / "analytics");
    return dataLock;
}

engine::EngineConfig engineConfig(const Options& o, bool fixedTime) {
    // Such a run replays the same, dates included: its calendar starts at noon on 2026-01-01,
    // the same day in every time zone; a replay's at the moment its recording began.
    constexpr std::int64_t kRunsStartAt = 1767268800;
    if (fixedTime || o.replay)
        engine::fixWallClockStart(o.replay ? replayClock(*o.replay).value_or(kRunsStartAt)
                                           : kRunsStartAt);
    engine::EngineConfig cfg;
    cfg.fixedDeltaTime = fixedTime ? o.dt : 0.0;
    cfg.developerKeys = o.dev;
    cfg.seed = o.seed ? *o.seed : static_cast<unsigned long long>(std::time(nullptr));
    cfg.screenWidth = o.headless || o.sizeGiven ? o.width : 540;
    cfg.screenHeight = o.headless || o.sizeGiven ? o.height : 960;
    return cfg;
}

// Opens the game's window once the fonts are found. On failure: the exit status.
std::optional<int> openWindow(engine::platform::SdlPlatform& window, engine::Engine& engine,
                              const engine::EngineConfig& cfg,
                              std::future<engine::platform::FontSearch>& fonts, StartupTrace& trace,
                              bool recordsSound) {
    engine::platform::WindowOptions wo;
    wo.width = cfg.screenWidth;
    wo.height = cfg.screenHeight;
    wo.launchColor = kSplashColor;
    wo.icon = [](int size) { return pictures::appIcon(size, themes::colors(1)); };
    wo.programCache = engine::platform::defaultProgramCacheDirectory();
    // A recorded run's sound goes to its file, not to the speakers as well.
    wo.audio = !recordsSound;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    wo.offscreen = (driver && std::string(driver) == "offscreen") ||
                   !engine::platform::SdlPlatform::displayAvailable();
    const auto found = fonts.get();
    trace.mark("fonts");
    engine::setFontFiles(found.files);
    if (!found.found("text")) {
        // Every menu is words: without a face the player would see empty buttons.
        std::fprintf(stderr,
                     "zentrel: no font for the game's text: fontconfig has no sans-serif "
                     "face and %s is missing (install fonts-dejavu-core)\n",
                     engine::FontFiles{}.regular.c_str());
        return 1;
    }
    if (!found.found("icons"))
        std::fprintf(stderr,
                     "zentrel: the icon font Material Icons is missing (install "
                     "fonts-material-design-icons-iconfont): buttons show no pictures\n");
    if (!window.open(wo)) {
        std::fprintf(stderr, "zentrel: no window could be opened; run with --headless\n");
        return 1;
    }
    trace.mark("window");
    // Links open for real only in a window a player sees; an offscreen one is a test's.
    if (!wo.offscreen) engine.setUrlOpener(std::make_unique<engine::SystemUrlOpener>());
    return std::nullopt;
}

// A headless or scripted run speaks English unless told otherwise, so what it dumps never
// depends on the machine's locale; a window speaks the player's stored choice, else the system's.
void chooseLanguage(const Options& o) {
    const bool fixed = o.lang || o.headless || o.script;
    settings::setLanguageFixedByRun(fixed);
    engine::i18n::setLanguage(o.lang  ? *o.lang
                              : fixed ? std::string("en")
                                      : engine::i18n::bestMatch(engine::i18n::systemLanguages()));
}

// The links and videos of this run: what a script or a test asks for, else the desktop's.
void chooseServices(engine::Engine& engine, const Options& o) {
    // Test-only: every link fails to open, as on a desktop without a browser.
    if (std::getenv("ZENTREL_TEST_LINKS_FAIL")) {
        auto failing = std::make_unique<engine::RecordingUrlOpener>();
        failing->failing = true;
        engine.setUrlOpener(std::move(failing));
    }
    // Scripts say how each video ends (the `ad` command); a window shows the simulated one.
    if (o.script)
        engine.setVideoAds(std::make_unique<engine::ScriptedVideoAds>());
    else if (!o.headless)
        engine.setVideoAds(std::make_unique<engine::SimulatedVideoAds>());
    // Every run may reach a leaderboard server, headless ones too: none is asked until one is set.
    engine.setHttp(engine::makeDeviceHttp());
}

// The store, opened beside the window (a first start creates the file); nothing reads it
// before the scenes are built.
auto openStoreBeside(const std::filesystem::path& dir, bool dataInUse) {
    return std::async(engine::kBeside, [dir, dataInUse] {
        if (dir.empty()) return engine::openMemoryStore();
        return dataInUse ? engine::openSqliteStoreInUse(engine::storeFileIn(dir))
                         : engine::openSqliteStore(engine::storeFileIn(dir));
    });
}

// Only a window draws text; fontconfig's few milliseconds go beside the store's.
// (Test-only: ZENTREL_TEST_NO_FONT_FALLBACK leaves fontconfig alone to find them.)
std::future<engine::platform::FontSearch> findFontsBeside(const Options& o) {
    std::future<engine::platform::FontSearch> fonts;
    if (!o.headless)
        fonts = std::async(engine::kBeside, [] {
            return engine::platform::findSystemFonts(std::getenv("ZENTREL_TEST_NO_FONT_FALLBACK")
                                                         ? engine::FontFiles{"", "", ""}
                                                         : engine::fontFiles());
        });
    return fonts;
}

// A player's own games are recorded (into `dir`, none when empty); scripts and replays are
// recordings already.
std::unique_ptr<GameRecorder> recorderFor(const Options& o, const std::filesystem::path& dir,
                                          unsigned long long seed) {
    // (Test-only: ZENTREL_TEST_RECORD records a scripted run too.)
    if ((!o.script && !o.headless) || (std::getenv("ZENTREL_TEST_RECORD") && !o.replay))
        return std::make_unique<GameRecorder>(dir, seed);
    return nullptr;
}

// Runs the game's frames one at a time. The windowed loop draws only what changed and sleeps
// between frames: at the game's frame rate while anything moves or the player acts, at a
// lower one while only decorations move, and at a slow tick (or the next staged routine)
// while nothing does. Hidden, it runs no frames at all. Scripts and headless runs keep their
// fixed steps.
class FrameLoop {
  public:
    FrameLoop(engine::Engine& engine, engine::platform::SdlPlatform& window, const Options& o,
              const engine::EngineConfig& cfg, bool fixedTime, GameRecorder* recorder,
              StartupTrace& trace)
        : engine_(engine),
          window_(window),
          o_(o),
          cfg_(cfg),
          fixedTime_(fixedTime),
          recorder_(recorder),
          trace_(trace) {
        dragStats.what = "while a piece is dragged";
    }
    bool frame();  // false once the app must stop
#ifdef __EMSCRIPTEN__
    bool webFrameDue();
#endif

    std::optional<double> scriptDt;  // a replay's own frame time
    FrameStats stats, dragStats;
    double firstFrameMs = 0, menuMs = 0;

  private:
    void shown(std::chrono::steady_clock::time_point start, double cpuStart);
    // Waits for the next frame; in the browser, which must never block, notes when it is due.
    void pace(std::chrono::steady_clock::time_point start, bool steadyChange, bool drawn);
    // How long after a frame the next may wait when nothing asks for one sooner: 0 while
    // anything moves or the player acts.
    double restAfter(std::chrono::steady_clock::time_point now, bool steadyChange, bool drawn);

    engine::Engine& engine_;
    engine::platform::SdlPlatform& window_;
    const Options& o_;
    const engine::EngineConfig& cfg_;
    const bool fixedTime_;
    GameRecorder* recorder_;
    StartupTrace& trace_;
    // The first frame's time is the launch itself, so that the splash's wait counts from the
    // moment the player started the game, as a phone's launch screen does.
    std::chrono::steady_clock::time_point last_ = g_processStart;
    std::chrono::steady_clock::time_point lastLively_ = g_processStart;
    bool launched_ = false;
#ifdef __EMSCRIPTEN__
    std::chrono::steady_clock::time_point webDue_ = g_processStart;
#endif
};

bool FrameLoop::frame() {
    if (g_stop || engine_.quitRequested()) return false;
    while (engine::kHasThreads && !fixedTime_ && window_.isOpen() && window_.hidden() && !g_stop) {
        window_.waitForEvents(0.25);  // also how often a signal is noticed
        if (!window_.pumpEvents()) return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = engine::threadCpuMs();
    if (window_.isOpen() && !window_.pumpEvents()) return false;
    const double real = std::chrono::duration<double>(start - last_).count();
    last_ = start;
    const bool first = !launched_;
    launched_ = true;
    const double dt = scriptDt ? *scriptDt : first ? real : std::min(real, 0.1);
    if (recorder_) recorder_->frame(cfg_.fixedDeltaTime > 0 ? cfg_.fixedDeltaTime : dt);
    // The time away is counted whole: a hidden window runs no frames, and its first frame
    // back would otherwise bring a tenth of a second of it.
    engine_.frame(dt, scriptDt ? *scriptDt : real);
    if (first) {
        trace_.mark("drawn");
        if (const auto* r = window_.renderer()) trace_.firstRenderMs = r->stats().wallMs;
    }
    if (window_.isOpen()) shown(start, cpuStart);
    return !(g_stop || engine_.quitRequested());
}

// Puts the frame on screen, times it and waits for the next.
void FrameLoop::shown(std::chrono::steady_clock::time_point start, double cpuStart) {
    const auto* r = window_.renderer();
    const bool drawn = r && r->stats().drawn;
    const auto swapStart = std::chrono::steady_clock::now();
    const double swapCpuStart = engine::threadCpuMs();
    window_.present();
    const auto done = std::chrono::steady_clock::now();
    if (o_.frameStats && drawn) {
        const double total = std::chrono::duration<double, std::milli>(done - start).count();
        const double totalCpu = engine::threadCpuMs() - cpuStart;
        const double swap = std::chrono::duration<double, std::milli>(done - swapStart).count();
        const double swapCpu = engine::threadCpuMs() - swapCpuStart;
        const double render = r->stats().wallMs + swap;
        const double renderCpu = r->stats().cpuMs + swapCpu;
        stats.add(total, render, totalCpu, renderCpu);
        if (MainControl::startRay) dragStats.add(total, render, totalCpu, renderCpu);
    }
    const double sinceStart = msSinceStart();
    if (firstFrameMs == 0) {
        firstFrameMs = sinceStart;
        trace_.mark("shown");
#ifdef __EMSCRIPTEN__
        pageFrameShown();
#endif
    }
    if (menuMs == 0 && engine_.activeSceneName() == names::kScene1) {
        menuMs = sinceStart;
        trace_.menuFrameMs = std::chrono::duration<double, std::milli>(done - start).count();
        trace_.menuRenderMs = r ? r->stats().wallMs : 0.0;
    }
    if (!fixedTime_) pace(start, r && r->stats().steadyChange, drawn);
}

void FrameLoop::pace(std::chrono::steady_clock::time_point start, bool steadyChange, bool drawn) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
#ifdef __EMSCRIPTEN__
    // The browser calls for a frame at every refresh; those before this one are skipped.
    webDue_ = start + duration_cast<steady_clock::duration>(
                          duration<double>(restAfter(now, steadyChange, drawn)));
#else
    const int fps = engine::time().targetFrameRate;
    if (fps > 0) {
        // Without vsync, keep to the frame rate the game asked for.
        const auto next = start + duration<double>(1.0 / fps);
        if (now < next) std::this_thread::sleep_until(next);
    }
    const double rest = restAfter(now, steadyChange, drawn);
    if (rest <= 0.0) return;
    const double left =
        duration<double>(start + duration<double>(rest) - steady_clock::now()).count();
    if (left > 0.0) window_.waitForEvents(left);
#endif
}

double FrameLoop::restAfter(std::chrono::steady_clock::time_point now, bool steadyChange,
                            bool drawn) {
    if (steadyChange || window_.hadEvents() || engine_.sceneLoadPending()) lastLively_ = now;
    // A moment at the full rate after the last change, for what starts right after it.
    if (now - lastLively_ < kLivelyGrace) return 0.0;
    double gap = drawn ? kDecorativeFrame : kIdleTick;
    const float scale = engine::time().timeScale;
    if (scale > 0.0f) gap = std::min(gap, engine_.secondsToNextRoutine() / scale);
    return gap;
}

#ifdef __EMSCRIPTEN__
bool FrameLoop::webFrameDue() {
    if (g_stop || engine_.quitRequested() || fixedTime_) return true;
    // An event wakes the loop at once, as the desktop's wait does.
    return std::chrono::steady_clock::now() >= webDue_ || window_.waitForEvents(0.0);
}
#endif

// With --frame-stats, the frame times and start-up milestones when main ends.
struct PrintStats {
    const FrameLoop& loop;
    bool on;
    const StartupTrace& trace;
    const engine::platform::SdlPlatform& window;
    ~PrintStats() {
        if (!on) return;
        loop.stats.print();
        loop.dragStats.print();
        trace.print(window.isOpen() ? &window.openTimings() : nullptr);
        std::fprintf(stderr,
                     "first frame %.1f ms after start; main menu interactive at %.1f ms; peak "
                     "memory %.1f MB, GL driver libraries %.1f MB\n",
                     loop.firstFrameMs, loop.menuMs, peakResidentMB(), driverLibrariesMB());
    }
};

// Plays the script to its end; the exit status.
int playScript(engine::Engine& engine, const Options& o, FrameLoop& loop,
               engine::platform::SdlPlatform& window, GameRecorder* recorder,
               std::ifstream& scriptFile) {
    auto shot = [&](const std::string& path) { return window.isOpen() && window.screenshot(path); };
    ScriptRunner::Host host{[&loop] { return loop.frame(); }, shot, nullptr};
    if (o.replay) host.frameTime = [&loop](double dt) { loop.scriptDt = dt; };
    ScriptRunner runner(host, std::cout, std::cerr);
    const auto end = runner.run(o.script && *o.script == "-" ? std::cin : scriptFile);
    switch (end) {
        case ScriptRunner::End::Kill:
            std::fflush(stdout);
            std::_Exit(0);
        case ScriptRunner::End::Error:
            return 2;
        default:
            if (recorder) recorder->finish();
            return finish(engine, o);
    }
}

// Without a script: the window's game until the player quits, or headless the opening of the
// game.
void runFrames(FrameLoop& loop, engine::Engine& engine, const Options& o) {
    if (o.headless) {
        while (engine::time().time < 3.0 && loop.frame()) {
        }
        return;
    }
#ifdef __EMSCRIPTEN__
    // Never returns: main's locals stay alive for the frames the browser asks for.
    g_webFrame = [&loop] { return loop.frame(); };
    g_webFrameDue = [&loop] { return loop.webFrameDue(); };
    g_webFinish = [&engine, &o] { finish(engine, o); };
    emscripten_set_main_loop(webFrame, 0, 1);
#else
    (void)engine;
#endif
    while (loop.frame()) {
    }
}

// Every run keeps its finished games, headless and scripted ones too (not a copy that cannot
// save); the first game is dealt from the run's own seed.
void keepFinishedGames(uint64_t seed, const std::filesystem::path& dir) {
    game::setNextGameSeed(seed);
    if (dir.empty()) return;
    game::setRecordSink([dir](const model::GameRecord& r) {
        writeGameRecord(dir, r);
        online::gameEnded(r);  // to the player's leaderboard server, if there is one
    });
}

}  // namespace

// A run's sound goes to a file instead of a device, mixed in game time.
std::optional<int> recordSound(engine::Engine& engine, const std::string& file) {
    auto rec = std::make_unique<engine::RecordingAudio>();
    if (!rec->open(file)) {
        std::fprintf(stderr, "zentrel: cannot write the sound to %s: %s\n", file.c_str(),
                     std::strerror(errno));
        return 1;
    }
    engine.setAudio(std::move(rec));
    return std::nullopt;
}

int main(int argc, char** argv) {
    tuneHeap();
    std::string error;
    const auto parsed = parseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "zentrel: %s\n", error.c_str());
        return 2;
    }
    if (const auto answered = answerWithoutPlaying(*parsed)) return *answered;
    installTestHooks();

    Options o = *parsed;
    if (const auto failed = checkScreenshotFile(o)) return *failed;
    std::optional<std::filesystem::path> replayDir;
    if (o.replay)
        if (const auto failed = prepareReplay(o, replayDir)) return *failed;
    struct RemoveReplayDir {
        std::optional<std::filesystem::path>& dir;
        ~RemoveReplayDir() {
            std::error_code ec;
            if (dir) std::filesystem::remove_all(*dir, ec);
        }
    } removeReplayDir{replayDir};

    std::ifstream scriptFile;
    if (const auto failed = openScript(o, scriptFile)) return *failed;
    std::filesystem::path dir;
    if (const auto failed = chooseDataFolder(o, dir)) return *failed;
    // Only the one renderer of this process reads the pictures; without a window none does.
    engine::setSpritePixels(o.headless ? engine::SpritePixels::Dropped
                                       : engine::SpritePixels::FreedOnceUploaded);
    // Whatever way main ends, the pictures drawn on a worker since the splash are done first.
    struct FinishPictures {
        ~FinishPictures() { pictures::finishPreparing(); }
    } finishPictures;
    const engine::DataLock dataLock = lockData(dir);
    const bool dataInUse = dataLock.inUse();
    StartupTrace trace;
    trace.mark("main");
    auto store = openStoreBeside(dir, dataInUse);
    auto fonts = findFontsBeside(o);

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    // A script runs the same in a window as headless: on the fixed frame time.
    // A replay brings each frame's own time.
    const bool fixedTime = (o.headless || o.script || o.dtGiven) && !o.replay;
    const engine::EngineConfig cfg = engineConfig(o, fixedTime);
    engine::Engine engine(cfg);
    chooseLanguage(o);
    // Timed rewards follow the frames' own time wherever a run must replay the same: a fixed
    // frame time gives the engine that clock already, a replay's own frame times do not.
    if (o.replay) engine.setClock(std::make_unique<engine::ScriptedClock>());

    engine::platform::SdlPlatform window;
    if (!o.headless)
        if (const auto failed =
                openWindow(window, engine, cfg, fonts, trace, o.audioOut.has_value()))
            return *failed;
    if (o.audioOut)
        if (const auto failed = recordSound(engine, *o.audioOut)) return *failed;
    chooseServices(engine, o);
    engine::setPrefs(store.get());
    trace.mark("store");
    registerScenes(engine);
    engine.loadSceneNow(names::kSplash);
    trace.mark("splash");

    const auto recorder = recorderFor(o, dataInUse ? std::filesystem::path() : dir, cfg.seed);
    keepFinishedGames(cfg.seed, dataInUse ? std::filesystem::path() : dir);

    FrameLoop loop(engine, window, o, cfg, fixedTime, recorder.get(), trace);
    PrintStats printStats{loop, o.frameStats, trace, window};

    if (o.script) return playScript(engine, o, loop, window, recorder.get(), scriptFile);
    runFrames(loop, engine, o);
    if (recorder) recorder->finish();
    return finish(engine, o);
}
