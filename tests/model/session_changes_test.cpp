// The changes a session takes from outside the rules: a begun game merged into the running
// session, the play-time marks, and the double's state.
#include <gtest/gtest.h>

#include <string>

#include "game/model/saved_game.h"
#include "game/model/session.h"

namespace model {
namespace {

// A running session with every run-wide counter and request set, so that a merge shows which
// of them it kept.
Session running(Mode m) {
    Session s;
    s.mode = m;
    s.sessionTime = 500.0f;
    s.scoreLog = 3;
    s.logSessionControl = 2;
    s.powerups.useChange = true;
    s.powerups.useHammer = true;
    s.powerups.doublePointCounter = 7;
    s.offers[0] = {4, 2, false};
    return s;
}

Begun begun(Mode m, bool resumed, bool offersRestored) {
    Begun b;
    b.session.mode = m;
    b.session.board = Board(m == Mode::Colour ? 5 : 3);
    b.session.score = resumed ? 120.0f : 0.0f;
    b.session.sessionTime = 40.0f;
    b.session.scoreLog = 1;
    b.session.logSessionControl = 0;
    b.session.powerups.doublePointCounter = resumed ? 4 : 0;
    b.session.offers[0] = {9, 1, false};
    b.resumed = resumed;
    b.offersRestored = offersRestored;
    return b;
}

TEST(TakeBegunGame, KeepsWhatTheRunOwnsAndTakesWhatTheGameOwns) {
    struct Case {
        const char* what;
        Mode mode;
        bool resumed, offersRestored;
        float time;
        int scoreLog, marks, offer;
    };
    const Case cases[] = {
        // A new normal game: its own play time and marks reported, the run's mark steps kept.
        {"new normal", Mode::Normal, false, false, 40.0f, 1, 2, 9},
        // A resumed normal game brings its stored time and marks.
        {"resumed normal", Mode::Normal, true, true, 40.0f, 1, 0, 9},
        // Colour games count on the run's play time, whatever they resume.
        {"new colour", Mode::Colour, false, false, 500.0f, 3, 2, 9},
        {"resumed colour", Mode::Colour, true, true, 500.0f, 3, 2, 9},
        // The slots are always the begun game's: restored, or dealt from its own stream before
        // the game is taken, even for a board resumed without its slots.
        {"resumed, slots lost", Mode::Normal, true, false, 40.0f, 1, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = running(c.mode);
        const Begun b = begun(c.mode, c.resumed, c.offersRestored);
        takeBegunGame(s, b);
        EXPECT_EQ(s.size(), b.session.size());
        EXPECT_EQ(s.score, b.session.score);
        EXPECT_EQ(s.sessionTime, c.time);
        EXPECT_EQ(s.scoreLog, c.scoreLog);
        EXPECT_EQ(s.logSessionControl, c.marks);
        EXPECT_EQ(s.offers[0].shape, c.offer);
        // Requests carry over; the doubled lines are the game's own.
        EXPECT_TRUE(s.powerups.useChange);
        EXPECT_TRUE(s.powerups.useHammer);
        EXPECT_EQ(s.powerups.doublePointCounter, c.resumed ? 4 : 0);
    }
}

TEST(PlayTimeMarks, OneStepACallAndTheTenMinuteMarkTwice) {
    Session s;
    const struct {
        float time;
        int marksAfter;
    } steps[] = {{299, 0},  {300, 1},   {300, 1},   {600, 2},   {600, 3},  {600, 3},
                 {1200, 4}, {18000, 5}, {18000, 6}, {18000, 7}, {99999, 7}};
    for (const auto& st : steps) {
        s.sessionTime = st.time;
        passPlayTimeMark(s);
        EXPECT_EQ(s.logSessionControl, st.marksAfter) << "at " << st.time;
    }
}

TEST(Double, TheDoublerFollowsTheLinesLeft) {
    Session s;
    EXPECT_FALSE(settleDouble(s));
    EXPECT_EQ(s.powerups.scoreDoubler, 1);
    startDouble(s, 10);
    startDouble(s, 10);  // a second one adds its lines
    EXPECT_EQ(s.powerups.doublePointCounter, 20);
    EXPECT_TRUE(settleDouble(s));
    EXPECT_EQ(s.powerups.scoreDoubler, 2);
    s.powerups.doublePointCounter = -3;  // a pass may overshoot
    EXPECT_FALSE(settleDouble(s));
    EXPECT_EQ(s.powerups.doublePointCounter, 0);
    EXPECT_EQ(s.powerups.scoreDoubler, 1);
}

TEST(EndGame, SaysWhetherTheGameWasOverAlready) {
    Session s;
    EXPECT_FALSE(endGame(s));
    EXPECT_TRUE(s.gameover);
    EXPECT_TRUE(endGame(s));
}

}  // namespace
}  // namespace model
