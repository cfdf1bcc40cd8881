// The daily roll's scene: taps drop the dice one after the other, each die's prize is granted
// once, on disk, and shown; only a shown prize can be confirmed; the roll is claimed at its start.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../puzzle/puzzle_fixture.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/timed_reward.h"
#include "engine/ui.h"
#include "game/content/sounds.h"
#include "game/menus/theme_color_control.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/roll/daily_panel.h"
#include "game/roll/dice_roll_control.h"

namespace {

using State = DiceRollControl::State;

class DiceRollTest : public PuzzleFixture {
  protected:
    void SetUp() override {
        // A fixed calendar: the dice's streams follow the time of the roll.
        h.engine.setClock(std::make_unique<engine::ScriptedClock>(1'800'000'000));
        PuzzleFixture::SetUp();
        h.engine.loadSceneNow(names::kRollScene);
        h.frames(1);
    }
    DiceRollControl& roll() { return h.component<DiceRollControl>(names::kScript); }
    void tap() { h.tap({270, 1500}); }
    bool untilShowing() {
        return h.runUntil([&] { return roll().state() == State::Showing; }, 12.0);
    }
    void confirm() {
        click("btnGotIt");
        h.frames(1);
    }
    int count(const char* k) { return engine::prefs().getInt(k); }
    std::string info() { return h.component<engine::Label>("lblInfo").text; }
    std::string caption() { return h.component<engine::Label>("lblRoll").text; }
};

// A die is heard landing once, however it bounces, and then its prize, by name.
TEST_F(DiceRollTest, TheLandingAndThePrizeAreHeard) {
    h.engine.audio().takePlayed();
    tap();
    tap();
    ASSERT_TRUE(untilShowing());
    std::vector<std::string> played = h.engine.audio().takePlayed();
    std::erase(played, "button");
    EXPECT_EQ(played, (std::vector<std::string>{
                          "diceLand", sounds::cue(sounds::prize(roll().die(0).prize))->name}));
}

TEST_F(DiceRollTest, TwoTapsDropDieOneAndItsPrizeIsGrantedOnceOnDiskThenDieTwo) {
    // The roll is claimed, and on disk, before a die moves.
    EXPECT_FALSE(engine::prefs().hasPendingChanges());
    EXPECT_EQ(daily::reward().secondsLeft(), daily::kPeriod);
    EXPECT_FALSE(MainSingleton::canGetDaily);

    engine::Random untouched = engine::random();
    h.seconds(20);  // nothing falls, nothing is won, however long the dice spin
    EXPECT_EQ(roll().state(), State::Spinning);
    EXPECT_TRUE(DiceRollControl::granted->empty());
    tap();
    EXPECT_EQ(h.component<engine::Label>("lblRoll").text, "Stop");
    EXPECT_EQ(roll().state(), State::Spinning) << "the first tap only changes the caption";
    tap();
    EXPECT_EQ(roll().state(), State::Falling);
    EXPECT_EQ(caption(), "") << "nothing to tap for while die 1 falls";
    EXPECT_TRUE(roll().stopDice1);
    EXPECT_FALSE(roll().stopDice2);
    tap();  // a tap while die 1 falls leaves die 2 spinning
    EXPECT_FALSE(roll().stopDice2);
    ASSERT_TRUE(untilShowing());
    ASSERT_EQ(DiceRollControl::granted->size(), 1u);
    const std::string first = roll().die(0).prize;
    EXPECT_EQ(DiceRollControl::granted[0], first);
    EXPECT_EQ(first, dice::prizes()[static_cast<size_t>(roll().die(0).judge.face())]);
    EXPECT_FALSE(engine::prefs().hasPendingChanges()) << "granted before it shows";
    EXPECT_TRUE(h.object("gotItMenu").activeSelf());
    h.seconds(10);
    EXPECT_EQ(DiceRollControl::granted->size(), 1u) << "awarded once";
    tap();  // taps while the prize shows drop nothing
    EXPECT_FALSE(roll().stopDice2);

    confirm();
    EXPECT_EQ(DiceRollControl::confirmCount, 1);
    EXPECT_FALSE(h.object("gotItMenu").activeSelf());
    EXPECT_EQ(roll().state(), State::Spinning);
    EXPECT_EQ(caption(), DiceRollControl::kTapForDieTwo);
    tap();
    EXPECT_TRUE(roll().stopDice2);
    EXPECT_EQ(caption(), "");
    roll().MenuClicked();  // no prize shows: nothing to confirm
    EXPECT_EQ(DiceRollControl::confirmCount, 1);
    ASSERT_TRUE(untilShowing());
    ASSERT_EQ(DiceRollControl::granted->size(), 2u);
    EXPECT_EQ(DiceRollControl::granted[1], roll().die(1).prize);
    EXPECT_EQ(roll().die(0).prize, first) << "each die keeps its own result";

    // The dice drew from their own streams alone: the game's draws are where they were.
    EXPECT_EQ(engine::random().range(0, 1 << 30), untouched.range(0, 1 << 30));
    roll().MenuClicked();
    roll().MenuClicked();  // a second press while Scene1 loads
    EXPECT_EQ(roll().state(), State::Done);
    h.frames(2);
    EXPECT_EQ(h.engine.activeSceneName(), names::kScene1);
    EXPECT_EQ(DiceRollControl::granted->size(), 2u);
    EXPECT_FALSE(MainSingleton::canGetDaily);
}

// The scene's own dice, both on the tray, the second landing beside (or on) the first.
TEST_F(DiceRollTest, RollsInTheSceneComeToAClearResultSoon) {
    auto& clock = dynamic_cast<engine::ScriptedClock&>(h.engine.clock());
    int retossed = 0;
    double worst = 0;
    // The sanitizers run physics about ten times slower: fewer rolls there.
#if defined(ZENTREL_SANITIZE)
    constexpr int kRolls = 8;
#else
    constexpr int kRolls = 40;
#endif
    for (int r = 0; r < kRolls; ++r) {
        clock.advance(daily::kPeriod);  // a roll of another day: other throws
        h.engine.loadSceneNow(names::kRollScene);
        h.frames(1);
        for (int i = 0; i < 2; ++i) {
            if (i == 0) tap();
            tap();
            const double start = engine::time().time;
            ASSERT_TRUE(untilShowing()) << "roll " << r << " die " << i;
            worst = std::max(worst, engine::time().time - start);
            retossed += roll().die(i).judge.retosses() > 0;
            EXPECT_LE(roll().die(i).judge.tiltDeg(), dice::kMaxTiltDeg);
            roll().MenuClicked();
            h.frames(1);
        }
    }
    EXPECT_LE(retossed, 1);
    EXPECT_LT(worst, 10.0);
    std::printf("%d dice in the scene: %d tossed again, slowest %.2f s\n", 2 * kRolls, retossed,
                worst);
}

// Keys and the pad play the whole roll: Space or Enter (pad A) drop, and confirm what shows.
TEST_F(DiceRollTest, KeysAndPadPlayTheRollWithoutAPointer) {
    const engine::Key keys[] = {engine::Key::Space, engine::Key::Return, engine::joystickButton(2)};
    h.key(keys[0]);
    h.key(keys[1]);
    ASSERT_TRUE(roll().stopDice1);
    ASSERT_TRUE(untilShowing());
    h.key(keys[2]);
    EXPECT_EQ(DiceRollControl::confirmCount, 1);
    EXPECT_FALSE(roll().stopDice2) << "the confirming press drops nothing";
    h.key(keys[2]);
    ASSERT_TRUE(roll().stopDice2);
    ASSERT_TRUE(untilShowing());
    h.key(keys[0]);
    h.frames(2);
    EXPECT_EQ(h.engine.activeSceneName(), names::kScene1);
    EXPECT_EQ(DiceRollControl::granted->size(), 2u);
}

// Every back key leaves for the menu with the roll open; opening the scene again finishes that
// roll (no new claim, die 1's prize not granted again) and a die in the air falls again as
// it would have; back while the last prize shows ends the roll.
TEST_F(DiceRollTest, BackKeysLeaveTheRollOpenAndTheSceneFinishesIt) {
    auto& clock = dynamic_cast<engine::ScriptedClock&>(h.engine.clock());
    const engine::Key keys[] = {engine::Key::Escape, engine::Key::Back, engine::joystickButton(1)};
    auto reopen = [&] {
        h.engine.loadSceneNow(names::kRollScene);
        h.frames(1);
    };
    for (const engine::Key back : keys) {
        SCOPED_TRACE(static_cast<int>(back));
        DiceRollControl::granted->clear();
        const int64_t claim = daily::reward().claimedAt();
        h.key(back);
        h.frames(1);
        EXPECT_EQ(h.engine.activeSceneName(), names::kScene1);
        ASSERT_TRUE(daily::openRoll());
        for (auto* l : h.object("btnDailyOverride").getComponentsInChildren<engine::Label>())
            EXPECT_EQ(l->text, daily::kFinishRollCaption);
        EXPECT_TRUE(h.object("btnDailyOverride").activeSelf());

        reopen();
        EXPECT_EQ(daily::reward().claimedAt(), claim) << "resumed, not claimed again";
        tap();
        tap();
        ASSERT_TRUE(roll().stopDice1);
        h.seconds(0.3f);
        h.key(back);  // while die 1 is in the air
        h.frames(1);
        reopen();
        tap();
        tap();
        ASSERT_TRUE(untilShowing());
        const std::string first = roll().die(0).prize;
        const int face = roll().die(0).judge.face();
        h.key(back);  // its prize showing, not confirmed
        h.frames(1);
        ASSERT_TRUE(daily::openRoll());
        EXPECT_EQ(daily::openRoll()->prizes[0], first);

        reopen();
        EXPECT_EQ(roll().die(0).prize, first);
        EXPECT_EQ(roll().die(0).judge.face(), face);
        EXPECT_EQ(dice::upFace(h.object("dice1").transform().rotation()).face, face)
            << "die 1 lies with its prize up";
        EXPECT_EQ(DiceRollControl::confirmCount, 1);
        EXPECT_EQ(caption(), DiceRollControl::kTapForDieTwo);
        tap();  // one tap drops die 2, as after a confirm
        ASSERT_TRUE(roll().stopDice2);
        ASSERT_TRUE(untilShowing());
        EXPECT_EQ(DiceRollControl::granted.get(),
                  (std::vector<std::string>{first, roll().die(1).prize}));
        EXPECT_FALSE(daily::openRoll()) << "closed with die 2's prize, in its flush";
        EXPECT_FALSE(engine::prefs().hasPendingChanges());
        h.key(back);
        h.frames(1);
        EXPECT_EQ(h.engine.activeSceneName(), names::kScene1);
        EXPECT_FALSE(MainSingleton::canGetDaily);
        EXPECT_FALSE(h.object("btnDailyOverride").activeSelf());
        EXPECT_EQ(daily::reward().claimedAt(), claim);

        clock.advance(daily::kPeriod);  // the next key's roll, a new one
        reopen();
        EXPECT_GT(daily::reward().claimedAt(), claim);
    }
}

// A die thrown again after leaving mid-fall draws the throw it had: leaving never re-rolls.
TEST_F(DiceRollTest, LeavingWhileADieFallsGivesItTheSameThrowAgain) {
    const std::string claimed = engine::prefs().getString(daily::kOpenRollKey);
    tap();
    tap();
    ASSERT_TRUE(untilShowing());
    const int undisturbed = roll().die(0).judge.face();
    // The same roll again, left while die 1 falls, then finished.
    engine::prefs().setString(daily::kOpenRollKey, claimed);
    h.engine.loadSceneNow(names::kRollScene);
    h.frames(1);
    tap();
    tap();
    h.seconds(0.3f);
    ASSERT_EQ(roll().state(), State::Falling);
    h.key(engine::Key::Escape);
    h.frames(1);
    ASSERT_EQ(h.engine.activeSceneName(), names::kScene1);
    h.engine.loadSceneNow(names::kRollScene);
    h.frames(1);
    EXPECT_EQ(roll().die(0).prize, "");
    tap();
    tap();
    ASSERT_TRUE(untilShowing());
    EXPECT_EQ(roll().die(0).judge.face(), undisturbed);
}

// What a damaged record of an open roll reads as: nothing, and the next roll is claimed afresh.
TEST_F(DiceRollTest, DamagedOpenRollRecordsAreIgnored) {
    const struct {
        const char* stored;
        bool open;
    } cases[] = {
        {"7 1800000000 - -", true},
        {"7 1800000000 hammer -", true},
        {"7 1800000000 - hammer", false},      // die 2 before die 1 is never stored
        {"7 1800000000 hammer empty", false},  // both awarded: closed
        {"7 1800000000 bogus -", false},
        {"7 -3 - -", false},
        {"7 1800000000 -", false},
        {"7 1800000000 - - -", false},
        {"seven 1800000000 - -", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::prefs().setString(daily::kOpenRollKey, c.stored);
        EXPECT_EQ(daily::openRoll().has_value(), c.open);
    }
    engine::prefs().setString(daily::kOpenRollKey, "garbage");
    const int64_t claim = daily::reward().claimedAt();
    dynamic_cast<engine::ScriptedClock&>(h.engine.clock()).advance(60);
    h.engine.loadSceneNow(names::kRollScene);
    h.frames(1);
    EXPECT_GT(daily::reward().claimedAt(), claim);
    ASSERT_TRUE(daily::openRoll());
    EXPECT_EQ(daily::openRoll()->prizes[0], "");
}

// Each prize as the table says, flushed; the panel after a jackpot or nothing shows the icon.
TEST_F(DiceRollTest, EveryPrizeGrantsAndShowsAsItsRowSays) {
    struct Case {
        const char* prize;
        int hammer, change, twice;  // counts added
        const char* text;
        const char* count;
        bool icon, all;
    };
    const Case cases[] = {
        {"hammer", 1, 0, 0, "You got a hammer", "x1", true, false},
        {"shape", 0, 1, 0, "You got a change", "x1", true, false},
        {"doubleCoin", 0, 0, 1, "You got a double", "x1", true, false},
        {"allPowerups", 1, 1, 1, "You got all three", "x1", false, true},
        {"empty", 0, 0, 0, "Try again later", "", false, false},
        {"theme", 0, 0, 0, "You got a new theme", "x1", true, false},
    };
    auto& panel = h.component<GotItMenuControl>("gotItMenu");
    engine::Random stream(5);
    engine::prefs().setInt("hammerUse", 998);  // kept within the counts' limit
    engine::prefs().save();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize);
        const int hammer = count("hammerUse"), change = count("changeUse"),
                  twice = count("doubleUse");
        roll().grant(c.prize, stream);
        EXPECT_FALSE(engine::prefs().hasPendingChanges());
        EXPECT_EQ(count("hammerUse"), std::min(999, hammer + c.hammer));
        EXPECT_EQ(count("changeUse"), change + c.change);
        EXPECT_EQ(count("doubleUse"), twice + c.twice);
        panel.ShowCurrent(c.prize);
        EXPECT_EQ(info(), c.text);
        EXPECT_EQ(h.object("sprtIcon").activeSelf(), c.icon);
        EXPECT_EQ(h.object("spriteAll").activeSelf(), c.all);
        if (c.icon) {
            EXPECT_EQ(h.component<engine::Label>("lblCount").text, c.count);
            // The disc a power-up has in play, not one colour for every prize.
            const dice::Prize& p = *dice::prizeNamed(c.prize);
            const powerups::Kind* k = p.powerups[0] ? powerups::byName(p.powerups[0]) : nullptr;
            EXPECT_EQ(h.component<engine::Sprite>("prizeIconBg").color,
                      k ? panel.theme.at(static_cast<size_t>(k->themeEntry)) : p.ink);
        }
    }
    // The jackpot's discs too, each its power-up's.
    auto discs = h.object("spriteAll").children();
    std::vector<glm::vec4> shown, inPlay;
    for (engine::GameObject* d : discs)
        if (d->name == "spriteAllBg") shown.push_back(d->getComponent<engine::Sprite>()->color);
    for (const powerups::Kind& k : powerups::kinds())
        inPlay.push_back(panel.theme.at(static_cast<size_t>(k.themeEntry)));
    EXPECT_EQ(shown, inPlay);
    EXPECT_EQ(count("hammerUse"), 999);
}

TEST_F(DiceRollTest, ThemePrizeIsNeverTheThemeAlreadyChosenAndOpensTheMenuInIt) {
    engine::Random stream(11);
    for (int current = 1; current <= 14; ++current) {
        std::set<int> drawn;
        for (int i = 0; i < 400; ++i) {
            engine::prefs().setInt("selectedTheme", current);
            roll().grant("theme", stream);
            const int t = count("selectedTheme");
            EXPECT_NE(t, current);
            EXPECT_GE(t, 2);
            EXPECT_LE(t, 13);
            drawn.insert(t);
        }
        EXPECT_EQ(drawn.size(), current >= 2 && current <= 13 ? 11u : 12u) << current;
    }
    engine::prefs().setInt("selectedTheme", 3);
    roll().grant("theme", stream);
    const int won = count("selectedTheme");
    h.engine.loadSceneNow(names::kScene1);
    h.frames(1);
    EXPECT_EQ(ThemeColorControl::appliedNumber(), won);
}

}  // namespace
