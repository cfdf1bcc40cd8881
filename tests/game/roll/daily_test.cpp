// The daily roll's availability on the main menu: the free first roll offered once, the button's
// fill, and the roll opening once its period is over; the gift's wait and the roll's on one clock
// that turning the calendar cannot cheat.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "../puzzle/puzzle_fixture.h"
#include "engine/clock.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "engine/video_ads.h"
#include "game/rewards/main_singleton.h"
#include "game/roll/daily_panel.h"

namespace {

class DailyPanelTest : public PuzzleFixture {
  protected:
    engine::ScriptedClock& clock() {
        return dynamic_cast<engine::ScriptedClock&>(h.engine.clock());
    }
    float fill() { return h.component<engine::Sprite>("dailyrewardBG").fillAmount; }
    bool overrideShown() { return h.object("btnDailyOverride").activeSelf(); }
    void reload() {
        h.engine.loadSceneNow(names::kScene1);
        h.frames(1);
    }
};

TEST_F(DailyPanelTest, FreeFirstRollIsOfferedOnceAndStored) {
    EXPECT_TRUE(overrideShown());
    EXPECT_EQ(engine::prefs().getInt(daily::kFirstDailyKey), 1);
    EXPECT_FALSE(engine::prefs().hasPendingChanges()) << "offered: on disk at once";
    reload();
    EXPECT_FALSE(overrideShown());
}

TEST_F(DailyPanelTest, FillFollowsTheCountdownWithinEmptyAndFull) {
    h.frames(2);
    EXPECT_NEAR(fill(), 0.0f, 0.001f);
    EXPECT_FALSE(MainSingleton::canGetDaily);
    clock().advance(daily::kPeriod / 4);
    h.frames(2);
    EXPECT_NEAR(fill(), 0.25f, 0.001f);
    // A claim stored far ahead, as a device whose calendar once ran fast leaves it.
    engine::prefs().setString("dailyClaimedAt", std::to_string(engine::trustedNow() + 200000));
    h.frames(2);
    EXPECT_EQ(fill(), 0.0f);
    EXPECT_FALSE(MainSingleton::canGetDaily);
    engine::prefs().setString("dailyClaimedAt", std::to_string(engine::trustedNow()));
    clock().advance(daily::kPeriod);
    h.frames(2);
    EXPECT_EQ(fill(), 1.0f);
    EXPECT_TRUE(MainSingleton::canGetDaily);
    // The countdown goes on across a reload of the menu.
    DailyPanel::ResetDaily();
    EXPECT_FALSE(MainSingleton::canGetDaily);
    reload();
    clock().advance(daily::kPeriod / 2);
    h.frames(2);
    EXPECT_NEAR(fill(), 0.5f, 0.001f);
    EXPECT_FALSE(MainSingleton::canGetDaily);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Launches of the game on one store file, the device's calendar in the test's hands: the gift
// and the daily roll, the device clock turned back and forward around them, stored times at
// the extremes, restarts in between.
class ClockTable : public ::testing::Test {
  protected:
    enum class Timer { Gift, Roll };
    enum class End { None, Quit, Kill };
    static constexpr int64_t kStart = 1'800'000'000;
    static constexpr int64_t kDay = 86400;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zentrel-clocks-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override {
        h_.reset();
        engine::setPrefs(nullptr);
        fs::remove_all(dir_);
    }

    void launch(int64_t calendar) {
        h_.reset();
        h_ = std::make_unique<engine::Harness>();
        engine::setPrefs(engine::openSqliteStore(engine::storeFileIn(dir_)));
        auto ads = std::make_unique<engine::ScriptedVideoAds>();
        ads_ = ads.get();
        h_->engine.setVideoAds(std::move(ads));
        auto c = std::make_unique<engine::ScriptedClock>(calendar);
        clock_ = c.get();
        h_->engine.setClock(std::move(c));
        registerScenes(h_->engine);
        h_->engine.loadSceneNow(names::kScene1);
        h_->frames(1);
    }
    // The game ends as said and starts again, the calendar where the device has it.
    void restart(End how, std::optional<int64_t> calendar = std::nullopt) {
        if (how == End::None) return;
        if (how == End::Quit) h_->engine.quitApp();
        const int64_t at = calendar.value_or(clock_->calendar());
        // What was not flushed goes with the process.
        engine::setPrefs(engine::openMemoryStore());
        h_.reset();
        launch(at);
    }
    // Time passing while the game is in the background or the device sleeps: both of the
    // device's clocks move, no frame runs.
    void pass(int64_t s) {
        clock_->advance(s);
        h_->frames(2);
    }
    void turnCalendar(int64_t by) {
        clock_->set(engine::saturatingAdd(clock_->calendar(), by));
        h_->frames(2);
    }

    static const char* keyOf(Timer t) {
        return t == Timer::Gift ? MainSingleton::kNextGiftKey : "dailyClaimedAt";
    }
    static int64_t waitOf(Timer t) { return t == Timer::Gift ? MainSingleton::kGiftWait : kDay; }
    // Whether the player can take it now, as the menu shows it.
    bool open(Timer t) {
        return t == Timer::Gift ? MainSingleton::giftShown()
                                : static_cast<bool>(MainSingleton::canGetDaily);
    }
    // What the dump says is left.
    int64_t reported(Timer t) {
        return t == Timer::Gift ? MainSingleton::secondsToNextGift()
                                : daily::reward().secondsLeft();
    }
    void take(Timer t) {
        if (t == Timer::Gift) {
            const size_t before = MainSingleton::grants->size();
            ads_->setNext(engine::VideoResult::Finished);
            MainSingleton::showRewardedRandom = true;
            MainSingleton::showRewarded = true;
            h_->frames(3);
            ASSERT_EQ(MainSingleton::grants->size(), before + 1);
        } else {
            DailyPanel::ResetDaily();  // the roll's claim, flushed with its open roll
            engine::prefs().save();
        }
        h_->frames(2);
    }
    // Shut for exactly `wait` more seconds, as reported, then open.
    void expectOpensIn(Timer t, int64_t wait) {
        EXPECT_EQ(reported(t), wait);
        if (wait > 0) {
            EXPECT_FALSE(open(t));
            pass(wait - 1);
            EXPECT_FALSE(open(t)) << "a second early";
            EXPECT_EQ(reported(t), 1);
            pass(1);
        }
        EXPECT_TRUE(open(t));
        EXPECT_EQ(reported(t), 0);
    }

    fs::path dir_;
    std::unique_ptr<engine::Harness> h_;
    engine::ScriptedVideoAds* ads_ = nullptr;
    engine::ScriptedClock* clock_ = nullptr;
};

TEST_F(ClockTable, NoRewardHiddenLongerThanOneWaitNorGivenTwice) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const std::string tenYearsOn = std::to_string(kStart + 3653 * kDay);
    const std::string in2150 = "5680281600";
    struct Row {
        const char* what;
        int64_t passes;  // seconds after the reward was taken
        int64_t turn;    // then the device's calendar is turned by this
        // Then this stored time is overwritten and flushed (key "" is the timer's own).
        const char* key;
        const char* value;
        End end;                          // and the game ends so, and starts again
        std::optional<int64_t> calendar;  // with the device's calendar there, if given
        int64_t giftWait, rollWait;       // seconds until each may be taken again
    };
    const Row rows[] = {
        {"back 3000 s, same launch", 0, -3000, nullptr, nullptr, End::None, {}, 300, kDay},
        {"back 3000 s, quit", 0, -3000, nullptr, nullptr, End::Quit, {}, 300, kDay},
        {"back 3000 s, killed", 0, -3000, nullptr, nullptr, End::Kill, {}, 300, kDay},
        {"100 s on, back a year, quit",
         100,
         -365 * kDay,
         nullptr,
         nullptr,
         End::Quit,
         {},
         200,
         kDay - 100},
        // The time since the last one kept is not known after a kill; from the relaunch it is
        // still one wait.
        {"100 s on, back a year, killed",
         100,
         -365 * kDay,
         nullptr,
         nullptr,
         End::Kill,
         {},
         300,
         kDay},
        {"forward 200 s, same launch", 0, 200, nullptr, nullptr, End::None, {}, 300, kDay},
        {"forward 200 s, killed", 0, 200, nullptr, nullptr, End::Kill, {}, 100, kDay - 200},
        {"forward an hour, quit", 0, 3600, nullptr, nullptr, End::Quit, {}, 0, kDay - 3600},
        {"forward two days, killed", 0, 2 * kDay, nullptr, nullptr, End::Kill, {}, 0, 0},
        {"clockSeen at the top of int64",
         0,
         0,
         "clockSeen",
         "9223372036854775807",
         End::Kill,
         {},
         300,
         kDay},
        {"clockSeen in 2150", 0, 0, "clockSeen", in2150.c_str(), End::Kill, {}, 0, 0},
        {"own time at the top of int64", 0, 0, "", "9223372036854775807", End::Kill, {}, 0, kDay},
        {"own time at the bottom of int64",
         0,
         0,
         "",
         "-9223372036854775808",
         End::Kill,
         {},
         0,
         kDay},
        {"own time in 1999", 0, 0, "", "946684799", End::Kill, {}, 0, kDay},
        {"own time ten years on, same launch",
         0,
         0,
         "",
         tenYearsOn.c_str(),
         End::None,
         {},
         300,
         kDay},
        {"own time ten years on, killed", 0, 0, "", tenYearsOn.c_str(), End::Kill, {}, 300, kDay},
        {"calendar at 0 at relaunch, 100 s on, quit", 100, 0, nullptr, nullptr, End::Quit, 0, 200,
         kDay - 100},
        {"calendar at the top of int64 at relaunch", 0, 0, nullptr, nullptr, End::Kill, kMax, 300,
         kDay},
        {"calendar at the bottom of int64 at relaunch", 0, 0, nullptr, nullptr, End::Kill, kMin,
         300, kDay},
    };
    for (const Timer t : {Timer::Gift, Timer::Roll}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(t == Timer::Gift ? "gift: " : "roll: ") + r.what);
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            launch(kStart);
            take(t);
            ASSERT_FALSE(open(t));
            ASSERT_EQ(reported(t), waitOf(t));
            pass(r.passes);
            turnCalendar(r.turn);
            if (r.key) {
                engine::prefs().setString(*r.key ? r.key : keyOf(t), r.value);
                engine::prefs().save();
            }
            restart(r.end, r.calendar);
            expectOpensIn(t, t == Timer::Gift ? r.giftWait : r.rollWait);
            // Taken again: a whole wait from now, however the calendar is turned back after,
            // and however often the game starts again.
            take(t);
            EXPECT_EQ(reported(t), waitOf(t));
            turnCalendar(-2 * kDay);
            restart(End::Kill);
            restart(End::Quit);
            expectOpensIn(t, waitOf(t));
        }
    }
}

// A store from a game that kept the gift's time on the plain calendar, written while the calendar
// was 3,000 s ahead of where it is now: one wait, and the dump says so, in frames played.
TEST_F(ClockTable, AGiftStoredOnACalendarSinceTurnedBackWaitsOneWait) {
    launch(kStart);
    engine::prefs().setString(MainSingleton::kNextGiftKey, std::to_string(kStart + 3000));
    engine::prefs().save();
    restart(End::Kill);
    EXPECT_FALSE(MainSingleton::giftShown());
    EXPECT_EQ(MainSingleton::secondsToNextGift(), MainSingleton::kGiftWait);
    // Put right where it was read: quit and started again, the wait goes on, not from the start.
    h_->seconds(100.0);
    restart(End::Quit);
    EXPECT_EQ(MainSingleton::secondsToNextGift(), MainSingleton::kGiftWait - 100);
    h_->seconds(MainSingleton::kGiftWait - 101.0);
    EXPECT_FALSE(MainSingleton::giftShown());
    h_->seconds(1.0);
    EXPECT_TRUE(MainSingleton::giftShown());
    EXPECT_EQ(MainSingleton::secondsToNextGift(), 0);
}

}  // namespace
