// Script lines against the headless game with a small budget of frames, so a `wait 86400` or an
// endless `until-built` costs no more than the budget. Building an engine takes milliseconds, so
// one serves every run; each run starts from a blank scene, a fresh store, class-wide fields and
// input as a new process has them. Built twice: fuzz_script reads and runs the lines in the blank
// scene, where commands that need a game report their errors, about a hundred times faster;
// fuzz_script_game (ZENTREL_FUZZ_IN_GAME) plays them in the main scene, a real game. One target
// choosing by a byte spent nearly all its time building games. Checks that a script ends in one of
// its ways and that an error says which line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "app/script_runner.h"
#include "engine/class_wide.h"
#include "engine/harness.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/store.h"
#include "game/core/names.h"
#include "game/scenes/main_scene.h"

namespace {

constexpr const char* kBlank = "FuzzBlank";

// Enough for a board to be built and a drag or two; ZENTREL_FUZZ_FRAMES overrides it.
long frameBudget() {
    static const long budget = [] {
        const char* v = std::getenv("ZENTREL_FUZZ_FRAMES");
        return v ? std::atol(v) : 240L;
    }();
    return budget;
}

engine::Harness& bench() {
    static engine::Harness* h = [] {
        engine::EngineConfig cfg;
        cfg.screenWidth = 540;
        cfg.screenHeight = 960;
        auto* made = new engine::Harness(cfg);  // lives as long as the process
        registerScenes(made->engine);
        made->engine.registerScene(kBlank, [] {});
        return made;
    }();
    return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Harness& h = bench();
#ifdef ZENTREL_FUZZ_IN_GAME
    constexpr bool game = true;
#else
    constexpr bool game = false;
#endif

    // Tear the last run's scene down first: its objects may still write as they go.
    if (h.engine.appPaused()) h.engine.pauseApp(false);
    if (h.engine.activeSceneName() != kBlank) h.engine.loadSceneNow(kBlank);
    engine::input().reset();
    engine::resetAllClassWide();
    engine::setPrefs(engine::openMemoryStore());
    engine::clearLog();
    if (game) h.engine.loadSceneNow(names::kScene1);

    // Frames of a blank scene show nothing new past the first few.
    long left = game ? frameBudget() : 4;
    ScriptRunner::Host host;
    host.frame = [&] {
        if (left-- <= 0) return false;
        h.engine.frame();
        return true;
    };
    host.screenshot = [](const std::string&) { return false; };

    std::ostringstream out, err;
    ScriptRunner runner(host, out, err);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const ScriptRunner::End end = runner.run(in);

    // Only a failed line writes to the error stream, and it names its line.
    const std::string e = err.str();
    if ((end == ScriptRunner::End::Error) != !e.empty()) std::abort();
    if (!e.empty() && e.rfind("script line ", 0) != 0) std::abort();
    return 0;
}
