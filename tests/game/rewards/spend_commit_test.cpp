// Every spend and grant is one commit with what it buys: a kill inside any save around it
// leaves the store as before it or as after it, never the count without what it paid for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/harness.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "engine/video_ads.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/roll/daily_panel.h"
#include "game/roll/dice_roll_control.h"
#include "game/scenes/main_scene.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testing_support::TempDir;

// One run of the game on a real store in its own folder.
struct GameRun {
    // The store, ads and clock are in place before scene 1 loads, so its first frame already runs
    // on this file and on scripted time. Building a second GameRun on the same file would act as a
    // relaunch.
    explicit GameRun(const fs::path& file) {
        auto a = std::make_unique<engine::ScriptedVideoAds>();
        // The raw pointer is taken before the move, since the engine owns the ads from then on. It
        // is good only while h lives.
        ads = a.get();
        h.engine.setVideoAds(std::move(a));
        h.engine.setClock(std::make_unique<engine::ScriptedClock>(1'800'000'000));
        engine::setPrefs(engine::openSqliteStore(file));
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kScene1);
        h.frames(1);
    }
    void startGame() {
        startPlay(false);
        // A failed ASSERT here returns from startGame alone; the case's prepare step would still
        // go on to its next line.
        ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 20.0));
        h.seconds(2.0);
    }
    void click(const std::string& name) {
        // The object's position is read as canvas coordinates and turned into screen ones, which
        // is what tap is given.
        const glm::vec3 p = h.object(name).transform().position();
        h.tap(engine::ui().canvasToScreen({p.x, p.y}));
        h.frames(3);
    }
    // A piece on the board by keys, so that a saved game stands.
    void dropOne() {
        h.key(engine::Key::Alpha1);
        h.key(engine::Key::Return);
        h.seconds(0.5);
    }
    engine::Harness h;
    engine::ScriptedVideoAds* ads = nullptr;
};

// The keys' values in a store, as one text.
std::string fingerprint(const engine::KeyValueStore& store, const std::vector<std::string>& keys) {
    // Keys are written in the order given, so two fingerprints compare only when made from the
    // same list. A count of 2 and an absent size give "hammerUse=2 savedSize=- ".
    std::string out;
    for (const std::string& k : keys) {
        out += k + "=";
        if (auto v = store.get(k)) {
            // The stored type shows in the text: a string is quoted, so the string 2 and the
            // number 2 differ. Floats keep six decimals, and a smaller change would not show.
            if (const int* i = std::get_if<int>(&*v))
                out += std::to_string(*i);
            else if (const float* f = std::get_if<float>(&*v))
                out += std::to_string(*f);
            else
                out += "'" + std::get<std::string>(*v) + "'";
        } else {
            // An absent key must not look like a stored 0 or an empty string, which print as 0 and
            // ''.
            out += "-";
        }
        out += " ";
    }
    return out;
}

// Adds the keys "0" to "26" after the given ones, on a copy of the caller's list.
std::vector<std::string> withCells(std::vector<std::string> keys) {
    for (int k = 0; k < 27; ++k) keys.push_back(std::to_string(k));
    return keys;
}

const std::vector<std::string> kCounts = {"hammerUse", "changeUse", "doubleUse"};
std::vector<std::string> countsAnd(std::vector<std::string> more) {
    // All three counts are compared even where one power-up is granted, so a grant that lands on
    // another count shows up too.
    more.insert(more.begin(), kCounts.begin(), kCounts.end());
    return more;
}

TEST(SpendCommit, AKillInAnySaveAroundASpendOrGrantKeepsItWholeOrNotAtAll) {
    const struct {
        const char* what;
        std::function<void(GameRun&)> prepare;  // then everything is saved
        // Runs with the fault armed, so the game must get through it while saves fail.
        std::function<void(GameRun&)> act;
        std::vector<std::string> keys;  // the count and what it bought
    } cases[] = {
        {"hammer: its count and the board without the cube",
         [](GameRun& r) {
             r.startGame();
             r.dropOne();
             engine::prefs().setInt("hammerUse", 2);
         },
         [](GameRun& r) {
             r.h.key(engine::Key::H);
             r.h.key(engine::Key::Tab);
             r.h.key(engine::Key::Space);
         },
         withCells({"hammerUse", "savedSize"})},
        {"change: its count and the shapes it dealt",
         [](GameRun& r) {
             r.startGame();
             r.dropOne();
             engine::prefs().setInt("changeUse", 2);
         },
         [](GameRun& r) { r.h.key(engine::Key::C); },
         {"changeUse", "savedSlots", "savedSize"}},
        {"double: its count and the lines it doubles",
         [](GameRun& r) {
             r.startGame();
             r.dropOne();
             engine::prefs().setInt("doubleUse", 2);
         },
         [](GameRun& r) { r.h.key(engine::Key::B); },
         {"doubleUse", "doubleLines", "savedSize"}},
        {"a video for a spent hammer: one hammer",
         [](GameRun& r) {
             r.startGame();
             r.h.key(engine::Key::H);  // none left: the offer opens
             r.h.frames(2);
         },
         [](GameRun& r) {
             // The video's result is set before the click that asks for it.
             r.ads->setNext(engine::VideoResult::Finished);
             r.click("btnWatchAndWin");
         },
         kCounts},
        {"the gift: one power-up and its wait", [](GameRun& r) { r.startGame(); },
         [](GameRun& r) {
             r.ads->setNext(engine::VideoResult::Finished);
             r.click("btnGift");
         },
         countsAnd({MainSingleton::kNextGiftKey})},
        {"a dice prize: what it grants and the roll's record of it",
         [](GameRun& r) {
             r.h.engine.loadSceneNow(names::kRollScene);
             r.h.frames(1);
         },
         [](GameRun& r) {
             r.h.tap({270, 1500});
             r.h.tap({270, 1500});
             auto& roll = r.h.component<DiceRollControl>(names::kScript);
             ASSERT_TRUE(r.h.runUntil(
                 [&] { return roll.state() == DiceRollControl::State::Showing; }, 12.0));
         },
         countsAnd({"selectedTheme", daily::kOpenRollKey})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are filled by run 0 and compared against by runs 1 to 3, so the unbroken run has to
        // come first. The act must also end the same way in each run, or an honest commit would
        // read as torn.
        std::string before, after;
        // Run 0 is unbroken; run k dies in the k-th save from the spend on.
        for (int kill = 0; kill <= 3; ++kill) {
            SCOPED_TRACE("kill in save " + std::to_string(kill));
            TempDir dir;
            const fs::path file = engine::storeFileIn(dir.path());
            int last = 0, failFrom = 0;
            // Once failFrom is reached, later saves fail as well, because a killed process writes
            // nothing more. While failFrom is 0 the hook only notes the save's number.
            engine::setStoreFaultHook([&](int save) {
                last = save;
                return failFrom > 0 && save >= failFrom;
            });
            {
                GameRun r(file);
                c.prepare(r);
                // Puts the prepared state on disk, so that a kill in the act's first save has
                // exactly this to fall back to.
                ASSERT_TRUE(engine::prefs().save());
                if (kill == 0) before = fingerprint(engine::prefs(), c.keys);
                ASSERT_EQ(fingerprint(engine::prefs(), c.keys), before) << "runs differ";
                // Counted from the last save seen so far: with last at 4, kill 2 gives 6, so save
                // 5 lands and saves from 6 on fail.
                failFrom = kill > 0 ? last + kill : 0;
                c.act(r);
                // Gives saves that follow the act a second to happen, so that kills 2 and 3 can
                // fall in them.
                r.h.seconds(1.0);
                // The hook refers to locals of this run and would also fail saves of the reopened
                // store, so it goes first.
                engine::setStoreFaultHook(nullptr);
                // The relaunch reads what reached the disk.
                engine::setPrefs(engine::openSqliteStore(file));
                const std::string committed = fingerprint(engine::prefs(), c.keys);
                if (kill == 0) {
                    after = committed;
                    // If the act changed nothing, before and after would be equal and the torn
                    // check below would prove nothing.
                    EXPECT_NE(after, before) << "the spend or grant did nothing";
                } else {
                    // Either state will do, since the kill may fall before the commit, after it,
                    // or past the last save made.
                    EXPECT_TRUE(committed == before || committed == after)
                        << "torn:\n  before    " << before << "\n  after     " << after
                        << "\n  committed " << committed;
                }
                if (kill == 1) {
                    // With the first save and those after it failing, nothing from the act can be
                    // on disk. Another value means it got there without passing the hook.
                    EXPECT_EQ(committed, before) << "the first save after the act was its own";
                }
            }
            // The store is global and outlives r, so it is let go here, while the run's folder
            // still stands.
            engine::setPrefs(nullptr);
        }
    }
}

}  // namespace
