// The score label counting up to the score, and the cups it sends flying on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui.h"
#include "tests/game/rules/rules_board.h"

namespace rules_test {
namespace {

// Puts a score into the session, or earns one by clearing a line, then lets harness time run and
// follows the displayed score as it climbs towards it. Cups are found by name among the scene's
// root objects, and their sounds are read from the audio record. The formatting test at the end
// needs no board and calls formatN0 directly.
engine::Template cupTemplate() {
    return engine::Template("Cup", [](engine::GameObject& root) {
        // Both tweens begin disabled, so a factor() above zero later shows that the match code set
        // that tween going.
        root.addComponent<engine::TweenPosition>().setEnabled(false);
        root.addComponent<engine::TweenRotation>().setEnabled(false);
    });
}

int cupsIn(const RulesBoard& b) {
    int n = 0;
    for (engine::GameObject* o : b.h.engine.roots()) n += o->name == "Cup";
    return n;
}

TEST(CountUp, LabelReachesTheScoreAtTheSpeedOfModeSizeAndResume) {
    struct Case {
        const char* what;
        bool colour;
        int size;
        bool resumed;
        float score;
        double seconds;  // score / speed
    };
    // Duration is score over speed: in play 3 / 0.4 s is 7.5 points a second at size 3 and 25 /
    // 2.0 s is 12.5 at size 5, while the resumed rows run at 250 and 200.
    const Case cases[] = {
        {"play, size 3", false, 3, false, 3, 0.4},      {"play, size 5", false, 5, false, 25, 2.0},
        {"resumed, size 4", false, 4, true, 1500, 6.0}, {"colour play", true, 5, false, 25, 2.0},
        {"resumed colour", true, 5, true, 1000, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesBoard b;
        b.build(c.size, c.colour);
        b.match->cupAnim = cupTemplate();
        b.match->cupSounds = {clip("cup")};
        b.match->resumeAfterLoadGame = c.resumed;
        (c.colour ? b.session().scoreRubic : b.session().score) = c.score;
        auto shown = [&] {
            return c.colour ? b.match->displayedScoreRubic() : b.match->displayedScore();
        };

        // Stopping 5% short catches a count that runs too fast; the wait below allows the
        // remaining 5% plus three frames, which catches one that runs too slow.
        b.h.seconds(c.seconds * 0.95);
        EXPECT_LT(shown(), c.score);
        // The resume flag has to last the whole count and drop only when the label arrives.
        EXPECT_EQ(b.match->resumeAfterLoadGame, c.resumed);
        EXPECT_TRUE(
            b.h.runUntil([&] { return !b.match->resumeAfterLoadGame && shown() == c.score; },
                         c.seconds * 0.05 + 3.0 / 60.0));
        EXPECT_EQ(b.labelText(), MatchControl::formatN0(c.score));
        // The other mode's display never moves.
        EXPECT_EQ(c.colour ? b.match->displayedScore() : b.match->displayedScoreRubic(), 0.0f);

        const int cups = cupsIn(b);
        const auto played = b.sounds();
        EXPECT_EQ(int(played.size()), cups) << "one cup sound per cup";
        if (c.resumed) {
            EXPECT_EQ(cups, 0);
        } else {
            // About one per point; the part of a point left over waits for the next count-up.
            EXPECT_GE(cups, int(c.score * 0.6f));
            // For 25 points the accepted range is 15 to 25 cups.
            EXPECT_LE(cups, int(c.score));
        }
    }
}

TEST(CountUp, LabelHoldsStillDuringTheLevelUpPause) {
    RulesBoard b;
    b.build(3);
    b.session().neededLineForNextLevel = 1;
    // Without a move the end check would end the game, and the count would stop for that reason
    // instead.
    b.offer(0, "1");  // the end check finds a move
    b.clearOneLine();
    b.h.seconds(0.9);
    EXPECT_EQ(b.match->displayedScore(), 0.0f);
    // The line was scored at size 3, hence 3 points, but the count runs at the grown board's 10
    // points a second.
    b.h.seconds(0.6);  // the pause ends, then 3 points at size 4 take 0.3 s
    EXPECT_EQ(b.match->displayedScore(), 3.0f);
    EXPECT_EQ(b.labelText(), "3");
}

TEST(CountUp, NothingCountsOnceTheGameIsOver) {
    RulesBoard b;
    b.build(3);
    b.session().score = 30;
    b.session().gameover = true;
    // Long enough to show about 7 points at size 3 if the count were running.
    b.h.seconds(1.0);
    EXPECT_EQ(b.match->displayedScore(), 0.0f);
}

TEST(CountUp, CupStartsItsFlightFromARandomPlaceAndSpinsUnderTheDouble) {
    for (int doubler : {1, 2}) {
        SCOPED_TRACE("doubler " + std::to_string(doubler));
        RulesBoard b;
        b.build(5);
        b.match->cupAnim = cupTemplate();
        b.session().powerups.scoreDoubler = doubler;
        b.session().score = 40;  // 3.2 s at size 5
        b.h.seconds(3.4);
        // Guards the loop below, which would pass without checking anything if no cup existed.
        ASSERT_GT(cupsIn(b), 5);
        for (engine::GameObject* o : b.h.engine.roots()) {
            if (o->name != "Cup") continue;
            auto* flight = o->getComponent<engine::TweenPosition>();
            EXPECT_GT(flight->factor(), 0.0f) << "played forward";
            // Equal to its own floor, so the start is a whole number, here from -250 to 249.
            EXPECT_EQ(flight->from.x, std::floor(flight->from.x));
            EXPECT_GE(flight->from.x, -250.0f);
            EXPECT_LE(flight->from.x, 249.0f);
            EXPECT_EQ(flight->from.y, 0.0f);
            EXPECT_GE(flight->duration, 0.5f);
            EXPECT_LE(flight->duration, 1.5f);
            EXPECT_EQ(o->getComponent<engine::TweenRotation>()->factor() > 0.0f, doubler > 1);
        }
    }
}

TEST(CountUp, ScoresAreShownRoundedWithThousandsGrouped) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},          {0.4, "0"},          {2.5, "3"},
        {999, "999"},      {999.6, "1,000"},    {1000, "1,000"},
        {12345, "12,345"}, {100000, "100,000"}, {1234567, "1,234,567"},
        {-1234, "-1,234"}, {NAN, "0"},          {INFINITY, "0"},
    };
    // Halves round up (2.5 gives 3), rounding precedes grouping (999.6 gives 1,000), and values
    // that are not finite show as 0.
    for (const auto& c : cases) EXPECT_EQ(MatchControl::formatN0(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace rules_test
