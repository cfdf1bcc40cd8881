// zentrel: the game. Opens its window, or runs headless; plays a script when given one.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/script_runner.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render.h"
#include "engine/store.h"
#include "engine/time.h"
#include "game/core/names.h"
#include "game/core/version.h"
#include "game/pieces/main_control.h"
#include "game/scenes/main_scene.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

// Frame times on the main thread, excluding the wait for the next frame.
struct FrameStats {
    std::vector<double> totalMs, renderMs;
    const char* what = "all frames";
    void print() const {
        if (totalMs.empty()) return;
        auto pct = [](std::vector<double> v, double p) {
            std::sort(v.begin(), v.end());
            return v[std::min(v.size() - 1,
                              static_cast<size_t>(p * static_cast<double>(v.size())))];
        };
        std::vector<double> logic(totalMs.size());
        for (size_t i = 0; i < totalMs.size(); ++i) logic[i] = totalMs[i] - renderMs[i];
        std::fprintf(stderr,
                     "frame stats, %s, %zu frames (ms): total p50 %.3f p99 %.3f | render p50 %.3f "
                     "p99 %.3f | logic p50 %.3f p99 %.3f\n",
                     what, totalMs.size(), pct(totalMs, 0.5), pct(totalMs, 0.99),
                     pct(renderMs, 0.5), pct(renderMs, 0.99), pct(logic, 0.5), pct(logic, 0.99));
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

const auto g_processStart = std::chrono::steady_clock::now();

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
    if (std::getenv("ZENTREL_LOG")) engine::setLogEcho(true);

    std::ifstream scriptFile;
    if (o.script && *o.script != "-") {
        scriptFile.open(*o.script);
        if (!scriptFile) {
            std::fprintf(stderr, "zentrel: cannot read the script %s\n", o.script->c_str());
            return 2;
        }
    }

    const auto dir =
        o.dataDir ? std::filesystem::path(*o.dataDir) : engine::defaultStoreDirectory();
    engine::setPrefs(engine::openSqliteStore(engine::storeFileIn(dir)));

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    // A script runs the same in a window as headless: on the fixed frame time.
    const bool fixedTime = o.headless || o.script || o.dtGiven;
    engine::EngineConfig cfg;
    cfg.fixedDeltaTime = fixedTime ? o.dt : 0.0;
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
    }
    registerScenes(engine);
    engine.loadSceneNow(names::kSplash);

    FrameStats stats, dragStats;
    dragStats.what = "while a piece is dragged";
    auto last = std::chrono::steady_clock::now();
    double firstFrameMs = 0, menuMs = 0;
    auto frame = [&] {
        if (g_stop || engine.quitRequested()) return false;
        const auto start = std::chrono::steady_clock::now();
        if (window.isOpen() && !window.pumpEvents()) return false;
        const double real = std::chrono::duration<double>(start - last).count();
        last = start;
        engine.frame(std::min(real, 0.1));
        if (window.isOpen()) {
            const auto done = std::chrono::steady_clock::now();
            if (o.frameStats) {
                const double total =
                    std::chrono::duration<double, std::milli>(done - start).count();
                const auto* r = window.renderer();
                const double render = r ? r->stats().cpuMs : 0.0;
                stats.totalMs.push_back(total);
                stats.renderMs.push_back(render);
                if (MainControl::startRay) {
                    dragStats.totalMs.push_back(total);
                    dragStats.renderMs.push_back(render);
                }
            }
            window.present();
            const double sinceStart = std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - g_processStart)
                                          .count();
            if (firstFrameMs == 0) firstFrameMs = sinceStart;
            if (menuMs == 0 && engine.activeSceneName() == names::kScene1) menuMs = sinceStart;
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
        ~PrintStats() {
            if (!on) return;
            s.print();
            drag.print();
            std::fprintf(stderr,
                         "first frame %.1f ms after start; main menu interactive at %.1f ms; peak "
                         "memory %.1f MB\n",
                         first, menu, peakResidentMB());
        }
    } printStats{stats, dragStats, o.frameStats, firstFrameMs, menuMs};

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
