// Power-ups and the videos that win them: each use spends exactly one and is committed with the
// board it changed; each finished video grants exactly one, flushed before the panel shows.
#include "game/rewards/powerups.h"

#include <gtest/gtest.h>

#include "../puzzle/puzzle_fixture.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/video_ads.h"
#include "game/menus/main_buttons.h"
#include "game/menus/theme_color_control.h"
#include "game/model/rules.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/main_singleton.h"

namespace {

using engine::VideoResult;

class PowerupsTest : public PuzzleFixture {
  protected:
    // The scripted service goes in before the base SetUp, so whatever that starts finds it in
    // place. The engine owns the service after the move; ads_ is only a way to script its answers
    // and must not be used once the engine lets it go.
    void SetUp() override {
        auto ads = std::make_unique<engine::ScriptedVideoAds>();
        ads_ = ads.get();
        h.engine.setVideoAds(std::move(ads));
        PuzzleFixture::SetUp();
    }
    // Taps where pointerForCell points, moved by 80 in y; the hammer test builds its drag from the
    // same offset so that both hit the same spot. A failed assertion here only leaves this helper,
    // and the calling test runs on.
    void tapCell(int k) {
        const auto p = play::pointerForCell(k);
        ASSERT_TRUE(p) << "cell " << k << " is not in view";
        h.tap(*p + glm::vec2(0, 80));
    }
    int stored(const char* key) { return engine::prefs().getInt(key); }
    // Writes straight to the store without any clamping, which lets the range test plant values
    // that play could not reach.
    void setCount(const char* key, int v) { engine::prefs().setInt(key, v); }
    // Reads the object's own flag only, so an object under an inactive parent still counts as
    // shown.
    bool shown(const char* name) { return h.object(name).activeSelf(); }
    std::array<int, 3> shapesOffered() {
        std::array<int, 3> out{};
        for (size_t i = 0; i < 3; ++i) out[i] = game::session().offers[i].shape;
        return out;
    }
    // A video asked for by this button, answered with `r`.
    void watch(const char* button, VideoResult r, bool twice = false) {
        // The answer is scripted before the click, because the video may start in the very frame
        // of the click. The frames after it let the answer arrive and the panels change.
        ads_->setNext(r, twice);
        click(button);
        h.frames(3);
    }

    engine::ScriptedVideoAds* ads_ = nullptr;
};

TEST_F(PowerupsTest, HammerDestroysTheCubeItIsReleasedOnAndCommitsItWithTheBoard) {
    startGame();
    ASSERT_TRUE(play::dragSlot(h, 1, 0));
    // Time for the clearing pass and the end check that follow a drop, so that the hammer meets a
    // board at rest.
    h.seconds(0.5);
    ASSERT_TRUE(cell(0).isOcuupied());
    setCount("hammerUse", 1);
    click("btnHammerPlay");
    h.frames(2);
    EXPECT_TRUE(shown("destroyCubeText"));

    int freeCell = -1;  // a free cell in view
    // Starts at 1 because cell 0 was just filled. Cells hidden from the camera have no pointer
    // position and are passed over.
    for (int k = 1; k < 27 && freeCell < 0; ++k)
        if (!cell(k).isOcuupied() && play::pointerForCell(k)) freeCell = k;
    ASSERT_GE(freeCell, 0);
    tapCell(freeCell);  // nothing, and the hammer stays armed
    h.frames(2);
    EXPECT_TRUE(Powerups::useHammer());
    EXPECT_EQ(stored("hammerUse"), 1);

    // A turn of the camera that ends over the cube is no blow.
    const glm::vec2 onCube = *play::pointerForCell(0) + glm::vec2(0, 80);
    // The pointer goes 60 away and comes back to where it went down. Comparing only the first and
    // last points would take this for a tap, so the way between must count.
    h.pointerDown(onCube);
    h.pointerMove(onCube + glm::vec2(60, 0));
    h.pointerMove(onCube);
    h.pointerUp();
    h.frames(2);
    EXPECT_TRUE(cell(0).isOcuupied());
    EXPECT_EQ(stored("hammerUse"), 1);
    play::setCamera(28, 35);  // back where the blow lands
    h.frames(2);

    tapCell(0);
    h.frames(2);
    EXPECT_FALSE(cell(0).isOcuupied());
    // The occupied flag and the cube object under the cell are separate, so both are checked.
    EXPECT_TRUE((*builder().allCubes)[0]->children().empty()) << "its unit cube is gone";
    EXPECT_EQ(stored("hammerUse"), 0);
    EXPECT_FALSE(Powerups::useHammer());
    EXPECT_FALSE(shown("destroyCubeText"));
    EXPECT_TRUE(raised("powerup_hammer_used"));
    EXPECT_EQ(stored("0"), 0) << "the saved board lost the cube in the same commit";
    EXPECT_FALSE(engine::prefs().hasPendingChanges()) << "flushed";
}

// Plays one story with each set: arm, strike with no target, pick, strike, double, then win a
// hammer back by video. Some keys have two jobs: Space strikes and confirms, and Start both
// watches and confirms, so what is on screen has to decide which one is meant.
TEST_F(PowerupsTest, KeysAndGamepadReachEveryPowerupAndTheHammersTarget) {
    struct Keys {
        const char* what;
        engine::Key hammer, pick, strike, dbl, watch, confirm;
    };
    using engine::joystickButton;
    const Keys sets[] = {
        {"keyboard", engine::Key::H, engine::Key::Tab, engine::Key::Space, engine::Key::B,
         engine::Key::W, engine::Key::Space},
        // X, R2, A, L2, Start, Start
        {"gamepad", joystickButton(3), joystickButton(7), joystickButton(2), joystickButton(6),
         joystickButton(9), joystickButton(9)},
    };
    for (const Keys& k : sets) {
        SCOPED_TRACE(k.what);
        startGame();
        // Slots count from 1 and offers from 0, so this is the piece that slot 1 drags below.
        game::session().offers[0] = {0, 1, false};  // one cube lands on any free cell
        h.frames(1);
        ASSERT_TRUE(play::dragSlot(h, 1, 0));
        h.seconds(0.5);
        const int placed = occupiedCount();
        ASSERT_GT(placed, 0);
        setCount("hammerUse", 1);
        setCount("doubleUse", 1);
        h.key(k.hammer);
        EXPECT_TRUE(Powerups::useHammer());
        h.key(k.strike);
        EXPECT_EQ(occupiedCount(), placed) << "no target picked yet";
        h.key(k.pick);
        // A negative target means that none is picked.
        const int target = h.component<Powerups>(names::kScript).hammerTarget();
        ASSERT_GE(target, 0);
        EXPECT_TRUE(cell(target).isOcuupied());
        EXPECT_TRUE(shown("hammerTarget"));
        h.key(k.strike);
        EXPECT_FALSE(cell(target).isOcuupied());
        // Exactly one cube fewer: the strike must not take neighbours or run twice.
        EXPECT_EQ(occupiedCount(), placed - 1);
        EXPECT_EQ(stored("hammerUse"), 0);
        EXPECT_FALSE(shown("hammerTarget"));
        h.key(k.dbl);
        EXPECT_EQ(Powerups::doublePointCounter(), 10);

        // A spent one offers a video, and the offer answers its keys.
        h.key(k.hammer);
        // The strike spent the only hammer, so the same key now opens the offer instead of arming.
        ASSERT_TRUE(shown("MENU_BUYPOWER"));
        ads_->setNext(VideoResult::Finished);
        h.key(k.watch);
        h.frames(2);
        EXPECT_EQ(stored("hammerUse"), 1);
        ASSERT_TRUE(shown("MENU_RECEIVED"));
        h.key(k.confirm);
        EXPECT_FALSE(shown("MENU_RECEIVED"));
        // The next set plays a game of its own.
        h.key(engine::Key::G);
        h.seconds(1.0);
        h.engine.loadScene(names::kScene1);
        h.frames(2);
    }
}

TEST_F(PowerupsTest, HammerPressedTwiceDisarmsAndItsHintGoes) {
    startGame();
    // Two in store, so that a hammer wrongly spent by either press would show as 1.
    setCount("hammerUse", 2);
    click("btnHammerPlay");
    h.frames(2);
    ASSERT_TRUE(shown("destroyCubeText"));
    click("btnHammerPlay");
    h.frames(2);
    EXPECT_FALSE(Powerups::useHammer());
    EXPECT_FALSE(shown("destroyCubeText"));
    EXPECT_EQ(stored("hammerUse"), 2);
}

// Back on the offer closes it and nothing more: no "Leave this game?" over it, the game goes on.
TEST_F(PowerupsTest, BackClosesTheOfferAlone) {
    startGame();
    const engine::Key backs[] = {engine::Key::Escape, engine::Key::Back, engine::joystickButton(1)};
    for (engine::Key back : backs) {
        SCOPED_TRACE(static_cast<int>(back));
        // No hammer was set, so the click opens the offer rather than arming, and it does so again
        // for each key.
        click("btnHammerPlay");
        h.frames(2);
        ASSERT_TRUE(shown("MENU_BUYPOWER"));
        h.key(back);
        h.frames(2);
        EXPECT_FALSE(shown("MENU_BUYPOWER"));
        EXPECT_FALSE(shown("QUITMENU"));
        EXPECT_TRUE(MainCubeCreate::gameStarted);
    }
}

TEST_F(PowerupsTest, EachSpentPowerupOpensItsOfferAndNamesIt) {
    struct Case {
        const char* button;
        const char* name;
        const char* icon;
        const char* text;
        // Index into the applied theme's colours for the icon's background; the three power-ups
        // use 0, 2 and 4.
        int entry;
    };
    const Case cases[] = {
        {"btnHammerPlay", "hammer", "Powerup-Destroy", "Destroy a single cube", 0},
        {"btnChangePlay", "change", "Powerup-Shapes", "Change current shapes", 2},
        {"btnDoublePlay", "double", "Powerup-DoubleCoin", "Double points for 10 lines", 4},
    };
    startGame();
    const auto theme = ThemeColorControl::applied();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offers = shapesOffered();
        click(c.button);
        h.frames(2);
        ASSERT_TRUE(shown("MENU_BUYPOWER"));
        // currentPow names the count that a finished video will raise, so a wrong name here would
        // pay out the wrong power-up.
        EXPECT_EQ(MainSingleton::currentPow.get(), c.name);
        EXPECT_EQ(h.component<engine::Sprite>("icon_powerup").spriteName, c.icon);
        EXPECT_EQ(h.component<engine::Label>("lblBuyPowerupDescription").text, c.text);
        EXPECT_EQ(h.component<engine::Sprite>("icon_powerup_bg").color,
                  theme[static_cast<size_t>(c.entry)]);
        EXPECT_EQ(shapesOffered(), offers) << "nothing spent, nothing changed";
        EXPECT_EQ(Powerups::doublePointCounter(), 0);
        click("btnCloseBuyPower");
        EXPECT_FALSE(shown("MENU_BUYPOWER"));
    }
}

TEST_F(PowerupsTest, ChangeWaitsForThePieceInHandThenDealsAnew) {
    startGame();
    setCount("changeUse", 1);
    const auto before = game::session().offers;
    // Pressed and not released: the piece stays in hand until pointerUp, which comes without a
    // move to the board, so nothing is placed.
    h.pointerDown(*play::slotPoint(1));
    h.frames(2);
    ASSERT_TRUE(control().pieceInHand());
    // The flag is set directly because the one pointer is busy holding the piece and cannot click
    // the button.
    Powerups::useChange() = true;
    h.frames(5);
    EXPECT_EQ(stored("changeUse"), 1) << "held while the piece is in hand";
    EXPECT_EQ(game::session().offers[0].shape, before[0].shape);
    h.pointerUp();
    h.frames(3);
    EXPECT_EQ(stored("changeUse"), 0);
    EXPECT_TRUE(raised("powerup_change_used"));
    EXPECT_TRUE(shown("shapesChangedText"));
    // Asks whether each slot holds a piece, not whether its shape differs, since a new deal may
    // bring the same shape again.
    for (const auto& o : game::session().offers) EXPECT_TRUE(o.offered()) << "all three dealt";
}

TEST_F(PowerupsTest, ChangeThatLeavesNothingThatFitsEndsTheGame) {
    startGame();
    // Cells are placed in the model directly, so no drop happens and no clearing pass empties the
    // full lines. Of the 27 cells only the centre, {1, 1, 1}, stays free.
    model::Session& s = game::session();
    // Every outer cell taken: no shape fits any face, whatever the change deals.
    for (int k = 0; k < s.board.cellCount(); ++k)
        if (k != model::cellIndex(3, {1, 1, 1})) s.board.place(k);
    setCount("changeUse", 1);
    Powerups::useChange() = true;
    // Long enough for the new deal and for the end check that comes a little later.
    h.seconds(0.5);
    EXPECT_TRUE(match().gameover());
    EXPECT_EQ(stored("changeUse"), 0);
}

TEST_F(PowerupsTest, DoubleRunsTenLinesOncePerGameAndStaysWithItsGame) {
    startGame();
    // Two in store, so the second click has one to spend and only the once-per-game rule can stop
    // it.
    setCount("doubleUse", 2);
    click("btnDoublePlay");
    h.frames(2);
    EXPECT_EQ(Powerups::doublePointCounter(), 10);
    EXPECT_EQ(Powerups::scoreDoubler(), 2);
    EXPECT_TRUE(shown("doublePointText"));
    EXPECT_EQ(stored("doubleUse"), 1);
    EXPECT_EQ(stored("doubleLines"), 10) << "saved with the game";
    click("btnDoublePlay");
    h.frames(2);
    EXPECT_EQ(stored("doubleUse"), 1) << "once per game";

    // Home and Play: the same game comes back with its double; nothing spilt meanwhile.
    h.engine.loadScene(names::kScene1);
    h.frames(2);
    // Back in the menu the counter reads 0, while the ten lines wait in the store with the saved
    // game. Starting that game again must load them.
    EXPECT_EQ(Powerups::doublePointCounter(), 0);
    startGame();
    EXPECT_EQ(Powerups::doublePointCounter(), 10);
    EXPECT_EQ(Powerups::scoreDoubler(), 2);

    // A new game starts without it.
    h.key(engine::Key::G);
    h.seconds(1.0);
    h.engine.loadScene(names::kScene1);
    h.frames(2);
    startGame();
    EXPECT_EQ(Powerups::doublePointCounter(), 0);
    EXPECT_EQ(Powerups::scoreDoubler(), 1);
}

// The label and storedCount must agree on the clamped value: -5 reads as 0, 100000 as 999, and
// both ends of the range stay as they are.
TEST_F(PowerupsTest, CountsOutsideTheirRangeAreClamped) {
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {7, 7}, {999, 999}, {100000, 999}};
    for (auto [storedValue, seen] : cases) {
        SCOPED_TRACE(storedValue);
        setCount("hammerUse", storedValue);
        h.frames(1);
        EXPECT_EQ(h.component<engine::Label>("lblHammerLeft").text, std::to_string(seen));
        EXPECT_EQ(powerups::storedCount(powerups::kinds()[0]), seen);
    }
    // A grant at the top stays there.
    setCount("hammerUse", 999);
    MainSingleton::currentPow = std::string("hammer");
    // The offer is opened by hand, because with 999 hammers the play button would arm one instead.
    h.object("MENU_BUYPOWER").setActive(true);
    watch("btnWatchAndWin", VideoResult::Finished);
    EXPECT_EQ(stored("hammerUse"), 999);
}

TEST_F(PowerupsTest, OnlyAFinishedVideoGrantsAndOnlyOnce) {
    struct Case {
        VideoResult result;
        bool twice;
        int granted;
    };
    const Case cases[] = {
        {VideoResult::Finished, false, 1},
        {VideoResult::Skipped, false, 0},
        {VideoResult::Failed, false, 0},
        {VideoResult::Finished, true, 1},  // a service that answers twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::videoResultName(c.result)) + (c.twice ? " twice" : ""));
        // All rows share one scene, so the count, the kind asked for and both panels are set anew;
        // otherwise a grant from the row before would pass for this one.
        setCount("hammerUse", 0);
        MainSingleton::currentPow = std::string("hammer");
        h.object("MENU_RECEIVED").setActive(false);
        h.object("MENU_BUYPOWER").setActive(true);
        watch("btnWatchAndWin", c.result, c.twice);
        EXPECT_EQ(stored("hammerUse"), c.granted);
        // Exactly one of the two panels is up after an answer: the reward after a grant, or the
        // offer, still open for another try, after a skip or a failure.
        EXPECT_EQ(shown("MENU_RECEIVED"), c.granted == 1);
        EXPECT_EQ(shown("MENU_BUYPOWER"), c.granted == 0);
        EXPECT_EQ(MainSingleton::openRequest->id, 0u) << "any answer closes the request";
        if (c.granted) {
            EXPECT_EQ(h.component<engine::Sprite>("receivedIcon").spriteName, "Powerup-Destroy");
            EXPECT_EQ(h.component<engine::Label>("lblReceivedCount").text, "x1");
            // The record of the grant says that it reached the disk, so a kill while the panel
            // shows cannot lose it.
            EXPECT_TRUE(MainSingleton::grants->back().flushed);
        }
    }
}

TEST_F(PowerupsTest, ASkippedGiftLeavesNothingForTheNextVideo) {
    setCount("hammerUse", 0);
    startGame();
    // A gift asks for a random kind. If the skip left that mark standing, the hammer video below
    // would pay out a random power-up, perhaps a change or a double.
    watch("btnGift", VideoResult::Skipped);
    EXPECT_TRUE(shown("btnGift")) << "nothing won: the gift stays";
    MainSingleton::currentPow = std::string("hammer");
    h.object("MENU_BUYPOWER").setActive(true);
    watch("btnWatchAndWin", VideoResult::Finished);
    EXPECT_EQ(stored("hammerUse"), 1) << "the hammer asked for, not a random one";
    EXPECT_EQ(stored("changeUse") + stored("doubleUse"), 0);
    EXPECT_TRUE(shown("btnGift"));
}

TEST_F(PowerupsTest, AGiftIsOneRandomPowerupAndTheNextWaitsAcrossSceneLoads) {
    engine::fixWallClockStart(1767268800);  // the calendar follows game time, as in scripts
    startGame();
    watch("btnGift", VideoResult::Finished);
    // The kind is random, so the test adds up the three counts instead of naming one.
    EXPECT_EQ(stored("hammerUse") + stored("changeUse") + stored("doubleUse"), 1);
    EXPECT_TRUE(shown("MENU_RECEIVED"));
    EXPECT_FALSE(shown("btnGift"));
    EXPECT_EQ(MainSingleton::secondsToNextGift(), MainSingleton::kGiftWait);

    h.engine.loadScene(names::kScene1);  // home, then play again
    h.frames(2);
    startGame();
    EXPECT_FALSE(shown("btnGift")) << "the wait is stored, not the scene's";
    // The whole wait passes in game time, which the fixed clock turns into calendar time, so the
    // stored moment of the next gift is reached.
    h.seconds(MainSingleton::kGiftWait);
    EXPECT_TRUE(shown("btnGift"));
}

TEST_F(PowerupsTest, AnAnswerAfterItsSceneIsGoneGrantsNothing) {
    startGame();
    setCount("changeUse", 0);
    MainSingleton::currentPow = std::string("change");
    ads_->setNext(VideoResult::Finished);
    // Raises the request flag itself, without the button, so that the request and the scene change
    // fall in the same frame.
    MainSingleton::showRewarded = true;
    h.engine.loadScene(
        names::kScene1);  // the video starts in this frame, the scene goes at its end
    h.frames(3);
    EXPECT_EQ(stored("changeUse"), 0);
    EXPECT_FALSE(shown("MENU_RECEIVED"));
    // The flag and the open request must be cleared even though nothing was granted, or the new
    // scene would begin with a request that no answer will close.
    EXPECT_FALSE(MainSingleton::showRewarded);
    EXPECT_EQ(MainSingleton::openRequest->id, 0u);
}

}  // namespace

namespace {

// The main menu's best score is that of the selected mode, follows the mode switch at once,
// and shows a score stored after the scene began.
TEST_F(PowerupsTest, MainMenuShowsTheBestOfTheSelectedMode) {
    auto best = [&] { return h.component<engine::Label>("BestScoreMain").text; };
    EXPECT_EQ(best(), "0") << "no game played yet";
    // The two modes keep their best under separate keys; unlike values show which one the label
    // reads.
    engine::prefs().setFloat("highScore", 1234.0f);
    engine::prefs().setFloat("highscoreRubic", 56.0f);
    h.frames(1);
    EXPECT_EQ(best(), "1234");
    click("btnDifficulty");
    h.frames(1);
    EXPECT_EQ(best(), "56");
    click("btnDifficulty");
    h.frames(1);
    EXPECT_EQ(best(), "1234");
}

// Whole values print without a decimal point, fractions keep theirs. 16777216 is 2^24, the point
// up to which a float holds every whole number, and 1e20 is beyond a 64-bit integer, so it keeps
// the exponent form.
TEST(PowerupsScoreText, IsWholePointsWhereverItCan) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"},     {8.0f, "8"},   {1234.0f, "1234"}, {16777216.0f, "16777216"},
        {12.5f, "12.5"}, {-3.0f, "-3"}, {1e20f, "1e+20"},  {0.1f, "0.1"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(powerups::scoreText(v), want) << v;
}

}  // namespace

namespace {

struct Box {
    // Starts inside out, so the first widget sets both corners. A box that never got one keeps lo
    // above hi: it meets nothing, and the layout test can tell that it is empty.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    void add(const engine::Widget& w) {
        // Widgets are given by centre and size: a centre of 100 and a size of 40 cover 80 to 120.
        lo = glm::min(lo, w.canvasCenter() - w.canvasSize() * 0.5f);
        hi = glm::max(hi, w.canvasCenter() + w.canvasSize() * 0.5f);
    }
    bool meets(const Box& o) const {
        // The comparisons are strict, so boxes that only share an edge do not meet: one ending at
        // 10 and one starting at 10 stand apart.
        return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y;
    }
};

// What shows of an object and everything under it.
Box shownBox(engine::GameObject& root) {
    Box b;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
        // An inactive object hides everything under it, so the whole branch is left out.
        if (!o.activeSelf()) return;
        // A sprite with zero alpha adds nothing to the box, but its children are still visited, as
        // they may be visible.
        if (auto* s = o.getComponent<engine::Sprite>(); s && s->color.w > 0.0f) b.add(*s);
        for (engine::GameObject* c : o.children()) walk(*c);
    };
    walk(root);
    return b;
}

// The top bar, the power-up row under it and each slot with its fit map above it stand apart
// and wholly on screen, on a 9:16 phone and a taller one.
TEST_F(PowerupsTest, TopBarPowerupsAndSlotsStandApartOnScreen) {
    startGame(true);  // a colour game: the fit maps show
    for (const glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2340)}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        // The frames after the change let the layout follow the new size before anything is
        // measured.
        engine::input().setScreenSize(screen.x, screen.y);
        h.frames(2);
        // Canvas coordinates have their origin in the middle, so the screen runs from -top to top.
        // The height depends on the screen's shape, while the half width is 540 for both sizes.
        const float top = engine::ui().canvasHeight() / 2;
        std::vector<std::pair<std::string, Box>> parts = {
            {"top bar", shownBox(h.object("TopAdBar"))},
            {"power-ups", shownBox(h.object("Powerups"))},
        };
        for (const char* s : {names::kSlot1, names::kSlot2, names::kSlot3})
            parts.push_back({s, shownBox(h.object(s))});
        for (size_t i = 0; i < parts.size(); ++i) {
            const Box& b = parts[i].second;
            // Must come first: an empty box meets nothing, so a part that failed to show would
            // otherwise pass the overlap checks.
            ASSERT_LT(b.lo.y, b.hi.y) << parts[i].first << " shows nothing";
            EXPECT_GE(b.lo.y, -top) << parts[i].first;
            EXPECT_LE(b.hi.y, top) << parts[i].first;
            EXPECT_GE(b.lo.x, -540.0f) << parts[i].first;
            EXPECT_LE(b.hi.x, 540.0f) << parts[i].first;
            // Starting at i + 1 compares each pair once: five parts give ten pairs.
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(b.meets(parts[j].second)) << parts[i].first << " / " << parts[j].first;
        }
    }
}

}  // namespace

namespace {

// "No video is ready" holds until a video comes: keys under it wait, and a video that starts
// anyway takes it away, so it never stands over what the video wins. Other notices stay.
TEST_F(PowerupsTest, NoVideoNoticeNeverOutlivesAVideo) {
    auto noticeTitle = [&] { return h.component<engine::Label>("NOTICE_title").text; };
    startGame();
    setCount("hammerUse", 0);
    click("btnHammerPlay");
    h.frames(2);
    ASSERT_TRUE(shown("MENU_BUYPOWER"));

    // No result means that the service has no video ready, so the watch key brings up the notice
    // instead of a video.
    ads_->setNext(std::nullopt);
    h.key(engine::Key::W);
    ASSERT_TRUE(shown("NOTICE"));
    EXPECT_EQ(noticeTitle(), "No video");
    ads_->setNext(VideoResult::Finished);
    // A video is ready by now, so only the notice can keep this key from starting it. The count
    // staying at 0 shows that the key did not get through.
    h.key(engine::Key::W);
    h.frames(3);
    EXPECT_EQ(stored("hammerUse"), 0) << "the offer under the notice took its key";
    EXPECT_TRUE(shown("NOTICE"));

    // A video asked for while the notice shows (the gift in the top bar, say).
    MainSingleton::showRewarded = true;
    h.frames(3);
    EXPECT_EQ(stored("hammerUse"), 1);
    EXPECT_TRUE(shown("MENU_RECEIVED"));
    EXPECT_FALSE(shown("NOTICE")) << "the notice stays over the reward panel";
    // Closes the reward, so the second half begins without the first one's panel.
    click("confirmReceived");

    // Any other notice is the player's to close.
    game::tell("Link did not open", "It is copied: paste it into a browser.");
    ads_->setNext(VideoResult::Finished);
    MainSingleton::currentPow = std::string("change");
    MainSingleton::showRewarded = true;
    h.frames(3);
    EXPECT_EQ(stored("changeUse"), 1);
    EXPECT_TRUE(shown("NOTICE"));
    EXPECT_EQ(noticeTitle(), "Link did not open");
}

}  // namespace
