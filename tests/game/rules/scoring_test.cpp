// Scoring a cleared line: points, score marks, the tutorial's end, the level-ups and the sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/store.h"
#include "game/meta/powerups.h"
#include "game/meta/share_control.h"
#include "tests/game/rules/rules_board.h"

namespace rules_test {
namespace {

TEST(Scoring, PointsPerLineFollowSizeDoubleAndMode) {
    struct Case {
        int size;
        int doubler;
        bool colour;
        float points;
    };
    const Case cases[] = {
        {3, 1, false, 3}, {4, 1, false, 4},  {5, 1, false, 5}, {3, 2, false, 6},
        {4, 2, false, 8}, {5, 2, false, 10}, {5, 1, true, 5},  {5, 2, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " x" + std::to_string(c.doubler) +
                     (c.colour ? " colour" : " normal"));
        RulesBoard b;
        b.build(c.size, c.colour);
        Powerups::scoreDoubler = c.doubler;
        b.match->score = 100;
        b.match->scoreRubic = 200;
        b.match->LineDestroyed();
        EXPECT_EQ(b.match->score, c.colour ? 100 : 100 + c.points);
        EXPECT_EQ(b.match->scoreRubic, c.colour ? 200 + c.points : 200);
        EXPECT_EQ(float(ShareControl::score), c.colour ? b.match->scoreRubic : b.match->score);
    }
}

TEST(Scoring, ScoreMarksAreReportedOncePerGameInOrderOnePerLine) {
    RulesBoard b;
    b.build(3);
    b.match->score = 498;
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "score_500");
    EXPECT_EQ(int(MatchControl::scoreLog), 1);
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "");

    // Far past two marks at once: the next line reports only the next one.
    b.match->score = 2500;
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "score_1000");
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "score_2000");
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "");
    EXPECT_EQ(int(MatchControl::scoreLog), 3);

    // The last mark, then nothing more to report.
    MatchControl::scoreLog = 10;
    b.match->score = 200000;
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "score_100000");
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "");
    EXPECT_EQ(int(MatchControl::scoreLog), 11);
}

TEST(Scoring, ColourScoresRaiseNoMarks) {
    RulesBoard b;
    b.build(5, true);
    b.match->scoreRubic = 498;
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "");
    EXPECT_EQ(int(MatchControl::scoreLog), 0);
}

TEST(Scoring, FirstLineEverEndsTheTutorial) {
    RulesBoard b;
    b.build(3);
    engine::GameObject& hint = engine::createObject("TutorialRotate");
    hint.setActive(false);
    b.match->fingerRotate = hint.handle();
    engine::prefs().deleteKey("firstTime3");

    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "tutorial_end");
    EXPECT_TRUE(hint.activeSelf());
    EXPECT_EQ(engine::prefs().getInt("firstTime3"), 1);

    hint.setActive(false);
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "");
    EXPECT_FALSE(hint.activeSelf());
}

TEST(Scoring, ScoreMarkOfTheTutorialLineWinsTheMailbox) {
    RulesBoard b;
    b.build(3);
    engine::prefs().deleteKey("firstTime3");
    b.match->score = 499;
    b.match->LineDestroyed();
    EXPECT_EQ(RulesBoard::takeEvent(), "score_500");
}

TEST(Scoring, LevelsRiseAfterEightThenSixteenLinesAndStopAtFive) {
    RulesBoard b;
    b.build(3);
    b.sounds();
    for (int i = 1; i <= 7; ++i) b.match->LineDestroyed();
    EXPECT_EQ(b.sounds(), std::vector<std::string>(7, "line"));
    EXPECT_EQ(b.match->linesTowardsLevel(), 7);
    EXPECT_EQ(RulesBoard::takeEvent(), "");

    b.match->LineDestroyed();
    EXPECT_TRUE(b.sounds().empty()) << "the level line plays no line sound";
    EXPECT_EQ(RulesBoard::takeEvent(), "cube_levelup_1");
    EXPECT_EQ(b.match->linesTowardsLevel(), 0);
    EXPECT_EQ(int(MainCubeCreate::expandSize), 4);
    EXPECT_EQ(int(MainControl::currentCubeSize), 4);
    EXPECT_TRUE(MainCubeCreate::expandNow);
    EXPECT_TRUE(MainCubeCreate::canChildNow);
    EXPECT_TRUE(b.match->levelingUpNow());

    MainCubeCreate::expandNow = false;
    for (int i = 1; i <= 15; ++i) b.match->LineDestroyed();
    EXPECT_EQ(b.match->neededLineForNextLevel, 16);
    EXPECT_EQ(b.sounds(), std::vector<std::string>(15, "line"));
    EXPECT_FALSE(MainCubeCreate::expandNow);
    b.match->LineDestroyed();
    EXPECT_TRUE(b.sounds().empty());
    EXPECT_EQ(RulesBoard::takeEvent(), "cube_levelup_2");
    EXPECT_EQ(int(MainCubeCreate::expandSize), 5);
    EXPECT_EQ(int(MainControl::currentCubeSize), 5);

    MainCubeCreate::expandNow = false;
    for (int i = 1; i <= 40; ++i) b.match->LineDestroyed();
    EXPECT_TRUE(b.sounds().empty()) << "size 5 lines are silent";
    EXPECT_EQ(RulesBoard::takeEvent(), "");
    EXPECT_EQ(int(MainCubeCreate::expandSize), 5);
    EXPECT_FALSE(MainCubeCreate::expandNow);
}

TEST(Scoring, LevelUpPauseLastsOneSecond) {
    RulesBoard b;
    b.build(3);
    b.match->neededLineForNextLevel = 1;
    b.match->LineDestroyed();
    b.h.seconds(0.9);
    EXPECT_TRUE(b.match->levelingUpNow());
    b.h.seconds(0.2);
    EXPECT_FALSE(b.match->levelingUpNow());
}

TEST(Scoring, EveryLineUsesUpOneDoubledLine) {
    const int cases[][2] = {{0, 0}, {1, 0}, {3, 2}, {10, 9}};
    for (const auto& c : cases) {
        RulesBoard b;
        b.build(3);
        Powerups::doublePointCounter = c[0];
        b.match->LineDestroyed();
        EXPECT_EQ(int(Powerups::doublePointCounter), c[1]) << "from " << c[0];
    }
}

TEST(Scoring, LineSoundNeedsAMainCamera) {
    RulesBoard b;
    b.build(3);
    engine::destroy(engine::Camera::main()->gameObject());
    b.h.frames(1);
    b.sounds();
    b.match->LineDestroyed();
    EXPECT_TRUE(b.sounds().empty());
    EXPECT_EQ(b.match->score, 3.0f);
}

}  // namespace
}  // namespace rules_test
