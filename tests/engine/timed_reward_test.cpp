#include "engine/timed_reward.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/class_wide.h"
#include "engine/clock.h"
#include "engine/harness.h"
#include "engine/store.h"

namespace engine {
namespace {

// A device whose calendar the test sets and whose steady count it runs.
struct DeviceClock final : Clock {
    int64_t cal = 1'800'000'000;
    double run = 0.0;
    int64_t calendar() const override { return cal; }
    double steady() const override { return run; }
};

constexpr int64_t kDay = 86400;

class TimedRewardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setPrefs(nullptr);
        boot();
    }
    void TearDown() override { setPrefs(nullptr); }

    // A new launch: the launch's reading is forgotten, the store is not; the steady count
    // starts again.
    void boot() {
        resetAllClassWide();
        auto c = std::make_unique<DeviceClock>();
        c->cal = device ? device->cal : c->cal;
        device = c.get();
        h.engine.setClock(std::move(c));
        trustedNow();  // the launch reads the clock as it starts
    }
    // Time passing: both clocks move.
    void pass(int64_t s) {
        device->cal += s;
        device->run += static_cast<double>(s);
    }

    Harness h;
    DeviceClock* device = nullptr;
    TimedReward reward{"testClaim", kDay};
};

TEST_F(TimedRewardTest, FirstCountdownThenOneClaimPerPeriodFromTheClaim) {
    EXPECT_EQ(reward.secondsLeft(), kDay) << "nothing stored: a whole period";
    reward.start();
    pass(kDay - 10);
    EXPECT_EQ(reward.secondsLeft(), 10);
    pass(10 + 5000);  // claimed late: the next is a period after the claim, not after the due time
    ASSERT_TRUE(reward.canClaim());
    reward.claim();
    EXPECT_EQ(reward.secondsLeft(), kDay);
    pass(kDay - 1);
    EXPECT_FALSE(reward.canClaim());
    pass(1);
    EXPECT_TRUE(reward.canClaim());
    reward.start();  // a later start keeps the claim
    EXPECT_TRUE(reward.canClaim());
}

// What the player does to the device's calendar, within a launch and across one.
TEST_F(TimedRewardTest, TheCalendarCannotTurnTheCountdownBack) {
    struct Case {
        const char* what;
        int64_t calendarMove;  // the calendar alone is changed by this
        bool relaunch;         // then the app starts again
        int64_t passes;        // and this much real time goes by
        bool open;             // whether a reward is then open
        int64_t afterClaim;    // if open, seconds until the next once claimed again
    };
    const Case cases[] = {
        {"back an hour, same launch", -3600, false, 0, false, 0},
        {"back an hour, relaunched", -3600, true, 0, false, 0},
        {"back a year, relaunched, a day passes", -365 * kDay, true, kDay, true, kDay},
        {"forward a day, same launch", kDay, false, 0, false, 0},
        {"forward a week, relaunched", 7 * kDay, true, 0, true, kDay},
        // A jump forward and a real day after it still make one reward, not two.
        {"forward a week, relaunched, a day passes", 7 * kDay, true, kDay, true, kDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPrefs(nullptr);
        device = nullptr;
        boot();
        reward.claim();
        prefs().save();
        device->cal += c.calendarMove;
        if (c.relaunch) boot();
        pass(c.passes);
        ASSERT_EQ(reward.canClaim(), c.open);
        if (!c.open) continue;
        reward.claim();
        EXPECT_EQ(reward.secondsLeft(), c.afterClaim);
        // However the calendar is set back after, and however often the app restarts, no
        // second reward opens before a period.
        device->cal -= 8 * kDay;
        boot();
        EXPECT_FALSE(reward.canClaim());
        boot();
        pass(kDay - 1);
        EXPECT_FALSE(reward.canClaim());
        pass(1);
        EXPECT_TRUE(reward.canClaim());
    }
}

TEST_F(TimedRewardTest, DamagedStoredTimesReadAsNone) {
    for (const char* bad : {"soon", "-5", "12abc", ""}) {
        SCOPED_TRACE(bad);
        setPrefs(nullptr);
        prefs().setString("clockSeen", bad);
        prefs().setString("testClaim", bad);
        boot();
        EXPECT_EQ(trustedNow(), device->cal);
        EXPECT_EQ(reward.secondsLeft(), kDay);
        reward.claim();
        EXPECT_EQ(reward.claimedAt(), device->cal);
    }
}

TEST(ScriptedClock, SetMovesTheCalendarAloneAdvanceMovesBothForwardOnly) {
    Harness h;
    ScriptedClock c;
    const int64_t cal = c.calendar();
    const double steady = c.steady();
    c.advance(100);
    EXPECT_EQ(c.calendar(), cal + 100);
    EXPECT_EQ(c.steady(), steady + 100);
    c.advance(-50);
    EXPECT_EQ(c.calendar(), cal + 50);
    EXPECT_EQ(c.steady(), steady + 100);
    c.set(1000);
    EXPECT_EQ(c.calendar(), 1000);
    EXPECT_EQ(c.steady(), steady + 100);
    h.seconds(2.0);
    EXPECT_NEAR(static_cast<double>(c.calendar()), 1002.0, 1.0);
    EXPECT_NEAR(c.steady(), steady + 102.0, 0.05);
}

}  // namespace
}  // namespace engine
