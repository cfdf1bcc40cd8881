// zentrel: the game. Opens its window, or runs headless; plays a script when given one.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/script_runner.h"
#include "engine/app.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/video_ads.h"
#include "game/content/pictures.h"
#include "game/content/themes.h"
#include "game/core/names.h"
#include "game/core/version.h"
#include "game/meta/analytics_sink.h"
#include "game/pieces/main_control.h"
#include "game/scenes/main_scene.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

// Frame times on the main thread, excluding the wait for the next frame: wall time, which
// includes waits for the GL driver, and the thread's own CPU time.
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
    engine::prefs().save();
    if (o.screenshot && !e.renderer().screenshot(*o.screenshot))
        std::fprintf(stderr, "zentrel: no picture to write to %s without a window\n",
                     o.screenshot->c_str());
    return 0;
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

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto parsed = parseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "zentrel: %s\n", error.c_str());
        return 2;
    }
    const Options& o = *parsed;
    if (o.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("zentrel %s\n", zentrel::version());
        return 0;
    }
    if (o.icon) {
        const auto& [size, file] = *o.icon;
        if (!engine::platform::writePng(pictures::appIcon(size, themes::colors(1)), file)) {
            std::fprintf(stderr, "zentrel: cannot write the icon to %s\n", file.c_str());
            return 1;
        }
        return 0;
    }
    if (std::getenv("ZENTREL_LOG")) engine::setLogEcho(true);
    // Test-only: dies inside the Nth save, half its changes written, as a kill at that moment.
    if (const char* n = std::getenv("ZENTREL_TEST_KILL_IN_SAVE")) {
        const int at = std::atoi(n);
        engine::setStoreFaultHook([at](int save) {
            if (save == at) std::_Exit(137);
            return false;
        });
    }

    std::ifstream scriptFile;
    if (o.script && *o.script != "-") {
        scriptFile.open(*o.script);
        if (!scriptFile) {
            std::fprintf(stderr, "zentrel: cannot read the script %s\n", o.script->c_str());
            return 2;
        }
    }

    // A relative --data-dir is taken from the folder the game was started in, once, so that
    // every message names the real place.
    std::error_code ec;
    const auto dir =
        o.dataDir ? std::filesystem::absolute(*o.dataDir, ec) : engine::defaultStoreDirectory();
    if (o.dataDir && (ec || o.dataDir->empty())) {
        std::fprintf(stderr, "zentrel: cannot use the data folder \"%s\"\n", o.dataDir->c_str());
        return 2;
    }
    if (dir.empty())
        std::fprintf(stderr,
                     "zentrel: no home folder is known ($HOME and $XDG_DATA_HOME unset); nothing "
                     "is kept after this run (use --data-dir DIR)\n");
    if (!dir.empty()) analytics::setFolder(dir / "analytics");
    StartupTrace trace;
    trace.mark("main");
    // Opened beside the window (a first start creates the file); nothing reads it before the
    // scenes are built.
    auto store = std::async(std::launch::async, [dir] {
        return dir.empty() ? engine::openMemoryStore()
                           : engine::openSqliteStore(engine::storeFileIn(dir));
    });

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    // A script runs the same in a window as headless: on the fixed frame time.
    const bool fixedTime = o.headless || o.script || o.dtGiven;
    // Such a run replays the same, dates included: its calendar starts at noon on 2026-01-01,
    // the same day in every time zone.
    if (fixedTime) engine::fixWallClockStart(1767268800);
    engine::EngineConfig cfg;
    cfg.fixedDeltaTime = fixedTime ? o.dt : 0.0;
    cfg.developerKeys = o.dev;
    cfg.seed = o.seed ? *o.seed : static_cast<unsigned long long>(std::time(nullptr));
    cfg.screenWidth = o.headless || o.sizeGiven ? o.width : 540;
    cfg.screenHeight = o.headless || o.sizeGiven ? o.height : 960;
    engine::Engine engine(cfg);

    engine::platform::SdlPlatform window;
    if (!o.headless) {
        engine::platform::WindowOptions wo;
        wo.width = cfg.screenWidth;
        wo.height = cfg.screenHeight;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        wo.offscreen = (driver && std::string(driver) == "offscreen") ||
                       !engine::platform::SdlPlatform::displayAvailable();
        if (!window.open(wo)) {
            std::fprintf(stderr, "zentrel: no window could be opened; run with --headless\n");
            return 1;
        }
        trace.mark("window");
        // Links open for real only in a window a player sees; an offscreen one is a test's.
        if (!wo.offscreen) engine.setUrlOpener(std::make_unique<engine::SystemUrlOpener>());
    }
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
    engine::setPrefs(store.get());
    trace.mark("store");
    registerScenes(engine);
    engine.loadSceneNow(names::kSplash);
    trace.mark("splash");

    FrameStats stats, dragStats;
    dragStats.what = "while a piece is dragged";
    // The first frame's time is the launch itself, so that the splash's wait counts from the
    // moment the player started the game, as a phone's launch screen does.
    auto last = g_processStart;
    bool launched = false;
    double firstFrameMs = 0, menuMs = 0;
    auto frame = [&] {
        if (g_stop || engine.quitRequested()) return false;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = engine::threadCpuMs();
        if (window.isOpen() && !window.pumpEvents()) return false;
        const double real = std::chrono::duration<double>(start - last).count();
        last = start;
        const bool first = !launched;
        launched = true;
        engine.frame(first ? real : std::min(real, 0.1));
        if (first) {
            trace.mark("drawn");
            if (const auto* r = window.renderer()) trace.firstRenderMs = r->stats().wallMs;
        }
        if (window.isOpen()) {
            const auto done = std::chrono::steady_clock::now();
            if (o.frameStats) {
                const double total =
                    std::chrono::duration<double, std::milli>(done - start).count();
                const double totalCpu = engine::threadCpuMs() - cpuStart;
                const auto* r = window.renderer();
                const double render = r ? r->stats().wallMs : 0.0;
                const double renderCpu = r ? r->stats().cpuMs : 0.0;
                stats.add(total, render, totalCpu, renderCpu);
                if (MainControl::startRay) dragStats.add(total, render, totalCpu, renderCpu);
            }
            window.present();
            const double sinceStart = msSinceStart();
            if (firstFrameMs == 0) {
                firstFrameMs = sinceStart;
                trace.mark("shown");
            }
            if (menuMs == 0 && engine.activeSceneName() == names::kScene1) {
                menuMs = sinceStart;
                const auto* r = window.renderer();
                trace.menuFrameMs = std::chrono::duration<double, std::milli>(done - start).count();
                trace.menuRenderMs = r ? r->stats().wallMs : 0.0;
            }
            // Without vsync, keep to the frame rate the game asked for.
            const int fps = engine::time().targetFrameRate;
            if (!fixedTime && fps > 0) {
                const auto next = start + std::chrono::duration<double>(1.0 / fps);
                if (std::chrono::steady_clock::now() < next) std::this_thread::sleep_until(next);
            }
        }
        return !(g_stop || engine.quitRequested());
    };
    auto shot = [&](const std::string& path) { return window.isOpen() && window.screenshot(path); };
    struct PrintStats {
        const FrameStats& s;
        const FrameStats& drag;
        bool on;
        const double& first;
        const double& menu;
        const StartupTrace& trace;
        const engine::platform::SdlPlatform& window;
        ~PrintStats() {
            if (!on) return;
            s.print();
            drag.print();
            trace.print(window.isOpen() ? &window.openTimings() : nullptr);
            std::fprintf(stderr,
                         "first frame %.1f ms after start; main menu interactive at %.1f ms; peak "
                         "memory %.1f MB, GL driver libraries %.1f MB\n",
                         first, menu, peakResidentMB(), driverLibrariesMB());
        }
    } printStats{stats, dragStats, o.frameStats, firstFrameMs, menuMs, trace, window};

    if (o.script) {
        ScriptRunner runner({frame, shot}, std::cout, std::cerr);
        const auto end = runner.run(o.script && *o.script == "-" ? std::cin : scriptFile);
        switch (end) {
            case ScriptRunner::End::Kill:
                std::fflush(stdout);
                std::_Exit(0);
            case ScriptRunner::End::Error:
                return 2;
            default:
                return finish(engine, o);
        }
    }
    if (o.headless) {
        // Without a script, headless runs the opening of the game and stops.
        while (engine::time().time < 3.0 && frame()) {
        }
    } else {
        while (frame()) {
        }
    }
    return finish(engine, o);
}
