// zentrel: the game. Opens its window, or runs headless; plays a script when given one.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/options.h"
#include "app/script_runner.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/store.h"
#include "engine/time.h"
#include "game/core/names.h"
#include "game/core/version.h"
#include "game/scenes/main_scene.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

int finish(engine::Engine& e, const Options& o) {
    e.quitApp();
    engine::prefs().save();
    if (o.screenshot && !e.renderer().screenshot(*o.screenshot))
        std::fprintf(stderr, "zentrel: no picture to write to %s without a window\n",
                     o.screenshot->c_str());
    return 0;
}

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

    engine::EngineConfig cfg;
    cfg.fixedDeltaTime = o.dt;
    cfg.seed = o.seed ? *o.seed : static_cast<unsigned long long>(std::time(nullptr));
    cfg.screenWidth = o.width;
    cfg.screenHeight = o.height;
    engine::Engine engine(cfg);
    registerScenes(engine);
    engine.loadSceneNow(names::kSplash);

    auto frame = [&] {
        if (g_stop || engine.quitRequested()) return false;
        engine.frame();
        return !(g_stop || engine.quitRequested());
    };
    auto shot = [&](const std::string& path) { return engine.renderer().screenshot(path); };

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
    // Without a script, headless runs the opening of the game and stops.
    while (engine::time().time < 3.0 && frame()) {
    }
    return finish(engine, o);
}
