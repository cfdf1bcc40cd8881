// Scoring a cleared line as the game shows it: points, score marks, the tutorial's end, the
// level-ups and the line sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/store.h"
#include "game/menus/share_control.h"
#include "tests/game/rules/rules_board.h"

namespace rules_test {
namespace {

// A line is worth the board size times the doubler, credited to the score of the current mode:
// size 4 with doubler 2 takes 100 to 108.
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
        b.session().powerups.scoreDoubler = c.doubler;
        // The two scores start at different values, so points credited to the wrong mode change a
        // number that is checked.
        b.session().score = 100;
        b.session().scoreRubic = 200;
        b.clearOneLine(2);
        EXPECT_EQ(b.match->score(), c.colour ? 100 : 100 + c.points);
        EXPECT_EQ(b.match->scoreRubic(), c.colour ? 200 + c.points : 200);
        EXPECT_EQ(float(ShareControl::score()),
                  c.colour ? b.match->scoreRubic() : b.match->score());
    }
}

TEST(Scoring, ScoreMarksAreReportedOncePerGameInOrderOnePerLine) {
    using Events = std::vector<std::string>;
    RulesBoard b;
    b.build(3);
    // Holds the board at size 3, so each line is worth 3 points and no level-up event mixes with
    // the marks.
    b.session().neededLineForNextLevel = 1000;
    b.session().score = 498;
    // 498 + 3 = 501 passes the first mark. The next line gives 504, and scoreLog, now 1, keeps 500
    // from being reported again.
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), Events{"score_500"});
    EXPECT_EQ(b.session().scoreLog, 1);
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), Events{});

    // Far past two marks at once: the next line reports only the next one.
    b.session().score = 2500;
    // 2503 lies past both 1000 and 2000, yet a line reports one mark at most. The second follows
    // with the next line, and the third line finds nothing due.
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), Events{"score_1000"});
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), Events{"score_2000"});
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), Events{});
    EXPECT_EQ(b.session().scoreLog, 3);

    // The last mark, then nothing more to report.
    b.session().scoreLog = 10;
    // With scoreLog at 10 a single mark is left, and this score is already beyond it.
    b.session().score = 200000;
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), Events{"score_100000"});
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), Events{});
    EXPECT_EQ(b.session().scoreLog, 11);
}

TEST(Scoring, ColourScoresRaiseNoMarks) {
    RulesBoard b;
    b.build(5, true);
    // 498 + 5 = 503 would pass the 500 mark if colour points counted towards it.
    b.session().scoreRubic = 498;
    b.clearOneLine();
    EXPECT_TRUE(RulesBoard::takeEvents().empty());
    EXPECT_EQ(b.session().scoreLog, 0);
}

TEST(Scoring, FirstLineEverEndsTheTutorial) {
    RulesBoard b;
    b.build(3);
    engine::GameObject& hint = engine::createObject("TutorialRotate");
    hint.setActive(false);
    b.match->fingerRotate = hint.handle();
    // The RulesBoard constructor stores this key to skip the tutorial; without it the next line
    // counts as the first ever.
    engine::prefs().deleteKey("firstTime3");

    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), std::vector<std::string>{"tutorial_end"});
    EXPECT_TRUE(hint.activeSelf());
    EXPECT_EQ(engine::prefs().getInt("firstTime3"), 1);

    // Hidden again, so that a second showing of the hint could be noticed.
    hint.setActive(false);
    b.clearOneLine();
    EXPECT_TRUE(RulesBoard::takeEvents().empty());
    EXPECT_FALSE(hint.activeSelf());
}

// Two events of one line both reach analytics, in the order they happened.
TEST(Scoring, ScoreMarkAndTutorialEndOfOneLineAreBothReported) {
    RulesBoard b;
    b.build(3);
    engine::prefs().deleteKey("firstTime3");
    // 499 + 3 = 502, so the same line passes the 500 mark and ends the tutorial.
    b.session().score = 499;
    b.clearOneLine();
    EXPECT_EQ(RulesBoard::takeEvents(), (std::vector<std::string>{"score_500", "tutorial_end"}));
}

TEST(Scoring, LevelsRiseAfterEightThenSixteenLinesAndStopAtFive) {
    using Events = std::vector<std::string>;
    RulesBoard b;
    b.build(3);
    // Empties the record of played sounds, so the counts below start from nothing.
    b.sounds();
    for (int i = 1; i <= 7; ++i) b.clearOneLine();
    EXPECT_EQ(b.sounds(), std::vector<std::string>(7, "line"));
    EXPECT_EQ(b.match->linesTowardsLevel(), 7);
    EXPECT_TRUE(RulesBoard::takeEvents().empty());

    b.clearOneLine();
    EXPECT_EQ(b.sounds(), std::vector<std::string>{"line"}) << "the level line is a clear too";
    EXPECT_EQ(RulesBoard::takeEvents(), Events{"cube_levelup_1"});
    EXPECT_EQ(b.match->linesTowardsLevel(), 0);
    EXPECT_EQ(b.session().size(), 4);
    EXPECT_TRUE(b.match->levelingUpNow());

    // The session's board has grown to 4 while the cells on show are still 27; clearOneLine
    // rebuilds them before it places the first line of four.
    for (int i = 1; i <= 15; ++i) b.clearOneLine();
    EXPECT_EQ(b.match->neededLineForNextLevel(), 16);
    EXPECT_EQ(b.sounds(), std::vector<std::string>(15, "line"));
    EXPECT_EQ(b.session().size(), 4);
    b.clearOneLine();
    EXPECT_EQ(b.sounds(), std::vector<std::string>{"line"});
    EXPECT_EQ(RulesBoard::takeEvents(), Events{"cube_levelup_2"});
    EXPECT_EQ(b.session().size(), 5);

    // 40 lines are well past the 16 of the last step, so a further level would show. The score
    // ends at 8 * 3 + 16 * 4 + 40 * 5 = 288, below the first mark, so no score event can appear
    // either.
    for (int i = 1; i <= 40; ++i) b.clearOneLine();
    EXPECT_EQ(b.sounds(), std::vector<std::string>(40, "line")) << "size 5 lines sound too";
    EXPECT_TRUE(RulesBoard::takeEvents().empty());
    EXPECT_EQ(b.session().size(), 5);
}

TEST(Scoring, LevelUpPauseLastsOneSecond) {
    RulesBoard b;
    b.build(3);
    // Makes the very first line a level-up.
    b.session().neededLineForNextLevel = 1;
    b.clearOneLine();
    b.h.seconds(0.9);
    EXPECT_TRUE(b.match->levelingUpNow());
    // 1.1 seconds in all, just past the pause.
    b.h.seconds(0.2);
    EXPECT_FALSE(b.match->levelingUpNow());
}

TEST(Scoring, EveryLineUsesUpOneDoubledLine) {
    // Each pair is the counter before and after one line. From 0 it stays at 0 and does not go
    // negative.
    const int cases[][2] = {{0, 0}, {1, 0}, {3, 2}, {10, 9}};
    for (const auto& c : cases) {
        RulesBoard b;
        b.build(3);
        b.session().powerups.doublePointCounter = c[0];
        b.clearOneLine();
        EXPECT_EQ(b.session().powerups.doublePointCounter, c[1]) << "from " << c[0];
    }
}

TEST(Scoring, LineSoundNeedsAMainCamera) {
    RulesBoard b;
    b.build(3);
    engine::destroy(engine::Camera::main()->gameObject());
    // The frame completes the destruction, so the camera is gone before the line is cleared.
    b.h.frames(1);
    b.sounds();
    b.clearOneLine();
    EXPECT_TRUE(b.sounds().empty());
    EXPECT_EQ(b.match->score(), 3.0f);
}

}  // namespace
// A pass sounds once, by how many lines it cleared together.
TEST(Scoring, APassSoundsOneCueByItsLines) {
    // Two rows along Z fill cells 0 to 5 and clear two lines. Three rows fill the whole top layer,
    // whose three lines along X are then full too, so that pass clears six lines and still plays
    // the one cue "lines3".
    const struct {
        int lines;
        const char* cue;
    } cases[] = {{1, "line"}, {2, "lines2"}, {3, "lines3"}};
    for (const auto& c : cases) {
        RulesBoard b;
        b.build(3);
        b.sounds();
        // The first lines along Z, side by side.
        for (int k = 0; k < 3 * c.lines; ++k) b.place(k);
        b.pass();
        EXPECT_EQ(b.sounds(), std::vector<std::string>{c.cue}) << c.lines << " lines";
    }
}

}  // namespace rules_test
