// The daily roll's availability on the main menu: the free first roll offered once, the button's
// fill, and the roll opening once its period is over.
#include <gtest/gtest.h>

#include "../puzzle/puzzle_fixture.h"
#include "engine/clock.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/meta/daily_panel.h"
#include "game/meta/main_singleton.h"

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
