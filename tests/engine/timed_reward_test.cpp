#include "engine/timed_reward.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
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
        device->cal = saturatingAdd(device->cal, s);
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

// What a store may hold in place of a sound time, and what a device's calendar may say: the
// reward is never open twice, nor shut for longer than a period, and no sum wraps.
TEST_F(TimedRewardTest, StoredTimesAndCalendarsAtTheExtremes) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kSound = 1'800'000'000;
    struct Case {
        const char* what;
        const char* seen;     // stored under "clockSeen"; nullptr: nothing
        const char* claim;    // stored under the reward's key; nullptr: nothing
        int64_t calendar;     // the device's calendar at launch
        int64_t believedNow;  // what trustedNow() then says
        int64_t left;         // seconds to the next reward
    };
    const std::string ahead = std::to_string(kSound + 10 * 365 * kDay);
    const Case cases[] = {
        {"seen at the top of int64", "9223372036854775807", nullptr, kSound, kSound, kDay},
        {"claim at the top of int64", nullptr, "9223372036854775807", kSound, kSound, kDay},
        {"both at the top of int64", "9223372036854775807", "9223372036854775807", kSound, kSound,
         kDay},
        {"claim at the bottom of int64", nullptr, "-9223372036854775808", kSound, kSound, kDay},
        {"past the top of int64", "99999999999999999999", "99999999999999999999", kSound, kSound,
         kDay},
        {"a second before 2000", "946684799", "946684799", kSound, kSound, kDay},
        {"a second after 2200", "7258118401", "7258118401", kSound, kSound, kDay},
        {"not numbers", "soon", "12abc", kSound, kSound, kDay},
        {"negative", "-5", "-5", kSound, kSound, kDay},
        {"empty", "", "", kSound, kSound, kDay},
        // Believable, but later than now: it counts as now, and waits one period from there.
        {"claim ten years ahead", nullptr, ahead.c_str(), kSound, kSound, kDay},
        {"claim a minute ahead", nullptr, "1800000060", kSound, kSound, kDay},
        {"sound claim, half a period ago", nullptr, "1799956800", kSound, kSound, kDay / 2},
        // A calendar that has lost its date: time goes on from the last one seen.
        {"calendar at 0, seen kept", "1800000000", "1799956800", 0, kSound, kDay / 2},
        {"calendar at the top of int64", "1800000000", "1799956800", kMax, kSound, kDay / 2},
        {"calendar at the bottom of int64", "1800000000", "1799956800", kMin, kSound, kDay / 2},
        {"calendar at 0, nothing seen", nullptr, nullptr, 0, kEarliestTime, kDay},
        {"calendar past 2200, nothing seen", nullptr, nullptr, kLatestTime + 1, kEarliestTime,
         kDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPrefs(nullptr);
        if (c.seen) prefs().setString("clockSeen", c.seen);
        if (c.claim) prefs().setString("testClaim", c.claim);
        device->cal = c.calendar;
        boot();
        EXPECT_EQ(trustedNow(), c.believedNow);
        reward.start();
        EXPECT_EQ(reward.secondsLeft(), c.left);
        EXPECT_TRUE(believableTime(reward.claimedAt())) << "put right where it was read";
        // Quit and relaunched: the wait goes on where it was, it does not start again.
        pass(kDay / 4);
        rememberTrustedNow();
        prefs().save();
        boot();
        EXPECT_EQ(reward.secondsLeft(), c.left - std::min(c.left, kDay / 4));
        pass(c.left - kDay / 4 - 1);
        EXPECT_FALSE(reward.canClaim());
        pass(1);
        ASSERT_TRUE(reward.canClaim());
        reward.claim();
        EXPECT_EQ(reward.secondsLeft(), kDay) << "one reward, not two";
        rememberTrustedNow();
        EXPECT_TRUE(believableTime(std::stoll(prefs().getString("clockSeen"))));
    }
}

// The waits ask for their stored times every frame, and keep what they read: whatever writes
// the key, deletes it or puts in another store, the next read sees it.
TEST_F(TimedRewardTest, AStoredTimeIsReadAgainOnceAnythingWrites) {
    const std::string key = "testTime";
    const int64_t t = device->cal;
    prefs().setString(key, std::to_string(t));
    EXPECT_EQ(storedTrustedTime(key), t);
    prefs().setString(key, std::to_string(t + 5));
    EXPECT_EQ(storedTrustedTime(key), t + 5);
    prefs().setInt("other", 1);  // a write of another key changes nothing read
    EXPECT_EQ(storedTrustedTime(key), t + 5);
    prefs().deleteKey(key);
    EXPECT_EQ(storedTrustedTime(key), 0);
    prefs().setString(key, std::to_string(t + 9));
    EXPECT_EQ(storedTrustedTime(key), t + 9);
    // Fresh stores, each with the key as it stands in it, even one at the old one's address.
    for (int i = 0; i < 3; ++i) {
        setPrefs(nullptr);
        EXPECT_EQ(storedTrustedTime(key), 0) << "store " << i;
        prefs().setString(key, std::to_string(t + i));
        EXPECT_EQ(storedTrustedTime(key), t + i) << "store " << i;
    }
}

TEST(TimeArithmetic, SumsAndSecondsHoldAtTheEnds) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t a, b, sum;
    } sums[] = {{kMax, 1, kMax},    {kMax, kMax, kMax}, {kMin, -1, kMin},
                {kMin, kMin, kMin}, {kMax, kMin, -1},   {5, -7, -2}};
    for (const auto& c : sums) EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
    const struct {
        double s;
        int64_t whole;
    } secs[] = {{1e300, kMax},
                {-1e300, kMin},
                {9223372036854775808.0, kMax},
                {std::numeric_limits<double>::infinity(), kMax},
                {std::numeric_limits<double>::quiet_NaN(), 0},
                {2.9, 2},
                {-0.5, -1}};
    for (const auto& c : secs) EXPECT_EQ(wholeSeconds(c.s), c.whole) << c.s;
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
    // Past either end of int64 it holds there, rather than wrap round.
    ScriptedClock x;
    x.set(std::numeric_limits<int64_t>::max());
    x.advance(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(x.calendar(), std::numeric_limits<int64_t>::max());
    x.set(std::numeric_limits<int64_t>::min());
    x.advance(std::numeric_limits<int64_t>::min());
    EXPECT_LT(x.calendar(), 0);
}

}  // namespace
}  // namespace engine
