// Random play around the power-ups: clicks on whatever shows, video results, taps on the board,
// pauses, kills and scene loads. However they fall, a count stays within 0..999, nothing is
// granted without a finished video, no video grants twice, and a kill keeps every count as
// the screens last showed it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "engine/harness.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "engine/video_ads.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_driver.h"

namespace {

using engine::VideoResult;

// The scripted service, counting the finished videos it really reported.
class CountingAds : public engine::ScriptedVideoAds {
  public:
    int* finished = nullptr;

  protected:
    std::optional<VideoResult> advance(double dt, bool bg) override {
        auto r = ScriptedVideoAds::advance(dt, bg);
        if (r == VideoResult::Finished && finished) ++*finished;
        return r;
    }
};

struct FuzzRun {
    std::filesystem::path dir;
    std::unique_ptr<engine::Harness> h;
    CountingAds* ads = nullptr;
    int finished = 0;
    int granted = 0;
    int process = 0;  // request ids start again in every process
    std::set<std::pair<int, uint64_t>> grantedIds;
    std::vector<double> flushMs;

    void start() {
        h = std::make_unique<engine::Harness>();
        engine::setPrefs(engine::openSqliteStore(engine::storeFileIn(dir)));
        auto a = std::make_unique<CountingAds>();
        a->finished = &finished;
        ads = a.get();
        h->engine.setVideoAds(std::move(a));
        registerScenes(h->engine);
        h->engine.loadSceneNow(names::kScene1);
        h->frames(1);
    }
    // What this process granted, before it goes.
    void collect() {
        for (const auto& g : MainSingleton::grants.get()) {
            EXPECT_TRUE(grantedIds.insert({process, g.request}).second) << "request " << g.request;
            EXPECT_TRUE(g.flushed);
            flushMs.push_back(g.flushMs);
        }
        granted += static_cast<int>(MainSingleton::grants->size());
        MainSingleton::grants->clear();
    }
    std::map<std::string, int> counts() {
        std::map<std::string, int> out;
        for (const auto& k : powerups::kinds())
            out[model::keyName(k.countKey)] = engine::prefs().getInt(model::keyName(k.countKey));
        return out;
    }
};

TEST(PowerupsFuzz, RandomPlayNeverBreaksTheCounts) {
    FuzzRun run;
    run.dir = std::filesystem::temp_directory_path() /
              ("zentrel-powerups-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(run.dir);
    std::filesystem::create_directories(run.dir);
    run.start();
    std::mt19937 rng(12);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* buttons[] = {
        "btnHammerPlay", "btnChangePlay",   "btnDoublePlay",    "btnWatchAndWin", "btnWatchAd",
        "btnGift",       "confirmReceived", "btnCloseBuyPower", "btnSkipVideo",   "btnPause",
        "btnPlayP",      "btnPlay",         "btnNoticeOk",      "btnHome",        "btnGAMEOVER"};
    const VideoResult results[] = {VideoResult::Finished, VideoResult::Skipped,
                                   VideoResult::Failed};
    bool paused = false;
#if defined(ZENTREL_SANITIZE)
    constexpr int kActions = 10000;  // ten times slower there: a tenth keeps it within its time
#else
    constexpr int kActions = 100000;
#endif
    for (int i = 0; i < kActions; ++i) {
        engine::Harness& h = *run.h;
        const int roll = pick(1000);
        if (roll < 600) {
            // A click where a button is, shown or not: a finger does not know.
            engine::GameObject* o =
                h.engine.findIncludingInactive(buttons[pick(std::size(buttons))]);
            if (o && o->activeInHierarchy()) {
                const glm::vec3 p = o->transform().position();
                h.tap(engine::ui().canvasToScreen({p.x, p.y}));
            } else {
                h.frames(1);
            }
        } else if (roll < 750) {
            if (pick(4) == 0)
                run.ads->setNext(std::nullopt);
            else
                run.ads->setNext(results[pick(3)], pick(5) == 0);
        } else if (roll < 850) {
            const int n = game::session().size();
            if (MainCubeCreate::gameStarted && model::validSize(n)) {
                if (auto p = play::pointerForCell(pick(n * n * n))) h.tap(*p + glm::vec2(0, 80));
            }
            h.frames(1);
        } else if (roll < 900) {
            if (MainCubeCreate::gameStarted) play::dragSlot(h, 1 + pick(3), pick(27));
            h.frames(1);
        } else if (roll < 940) {
            paused = !paused;
            h.engine.pauseApp(paused);
            h.frames(1);
        } else if (roll < 960) {
            h.engine.loadScene(names::kScene1);
            h.frames(2);
        } else if (roll < 962) {
            // A kill: the store on disk must hold every count the screens showed.
            const auto before = run.counts();
            run.collect();
            run.h.reset();
            engine::setPrefs(engine::openMemoryStore());
            ++run.process;
            run.start();
            paused = false;
            EXPECT_EQ(run.counts(), before) << "action " << i;
        } else if (roll < 980) {
            if (!MainCubeCreate::gameStarted && h.engine.activeSceneName() == names::kScene1)
                startPlay(pick(2) == 1);
            h.frames(1);
        } else {
            h.frames(1 + pick(30));
        }
        for (const auto& [key, v] : run.counts()) {
            ASSERT_GE(v, 0) << key << " at action " << i;
            ASSERT_LE(v, powerups::kMaxCount) << key << " at action " << i;
        }
        run.collect();
        ASSERT_LE(run.granted, run.finished) << "a grant without a finished video, action " << i;
    }
    run.collect();
    EXPECT_GT(run.granted, 0) << "the run never reached a grant: it tests nothing";
    std::sort(run.flushMs.begin(), run.flushMs.end());
    if (!run.flushMs.empty()) {
        // Each grant is on disk before its panel shows (flushed, above). How long that takes is
        // the disk's fsync: printed, not held to a figure on a shared machine.
        const double p99 = run.flushMs[run.flushMs.size() * 99 / 100];
        std::printf("grants %d of %d finished videos; flush p50 %.3f ms, p99 %.3f ms\n",
                    run.granted, run.finished, run.flushMs[run.flushMs.size() / 2], p99);
    }
    run.h.reset();
    engine::setPrefs(engine::openMemoryStore());
    std::filesystem::remove_all(run.dir);
}

}  // namespace
