// The end of the game as the player meets it: what follows when an offered shape still fits one
// of the outer faces, and when none does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/store.h"
#include "tests/game/rules/rules_board.h"

namespace rules_test {
namespace {

struct Outcome {
    const char* what;
    bool colour;
    int size;
    std::vector<int> freeCells;
    std::vector<std::pair<std::string, int>> offers;  // pattern and colour per offered slot
    bool over;
};

TEST(EndCheck, AShapeThatFitsSavesTheGameAndNoneEndsIt) {
    const Outcome cases[] = {
        {"single free cell takes the single cube", false, 3, {0}, {{"1", 1}}, false},
        {"only the last slot fits", false, 3, {0}, {{"11", 1}, {"1-1", 1}, {"1", 1}}, false},
        {"nothing offered", false, 3, {0, 1, 2}, {}, true},
        {"free only inside", false, 3, {13}, {{"1", 1}}, true},
        {"too big for every face", false, 3, {}, {{"1111", 1}}, true},
        {"colour of a full face", true, 5, {cellIndex(5, 4, 0, 0)}, {{"1", 2}}, true},
        {"colour of a free face", true, 5, {cellIndex(5, 4, 0, 0)}, {{"1", 3}}, false},
    };
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.what);
        RulesBoard b;
        b.build(c.size, c.colour);
        const char* sizeKey = c.colour ? "savedSizeColor" : "savedSize";
        engine::prefs().setInt(sizeKey, 99);
        b.offerNothing();
        for (size_t s = 0; s < c.offers.size(); ++s)
            b.offer(int(s), c.offers[s].first, c.offers[s].second);
        b.fillExcept(c.freeCells);
        b.endCheck();
        b.h.seconds(0.35);

        EXPECT_EQ(b.match->gameover(), c.over);
        for (engine::Handle hidden : {b.match->topBar, b.match->powerups, b.match->button1,
                                      b.match->button2, b.match->button3})
            EXPECT_EQ(hidden->activeSelf(), !c.over);
        const auto events = RulesBoard::takeEvents();
        const std::string end = c.colour ? "level_gameoverRubik" : "level_gameover";
        EXPECT_EQ(std::count(events.begin(), events.end(), end), c.over ? 1 : 0);
        // Game over discards the saved game; a move left saves this one.
        EXPECT_EQ(engine::prefs().getInt(sizeKey), c.over ? 0 : c.size);
        EXPECT_EQ(engine::logContains(c.colour ? "SAVE RUBIC" : "SAVE NORMAL"), !c.over);
    }
}

TEST(EndCheck, TwoChecksOfOneEndReportItOnce) {
    RulesBoard b;
    b.build(3);
    b.offerNothing();
    b.pass();
    b.h.frames(1);
    b.pass();
    b.h.seconds(0.5);
    const auto events = RulesBoard::takeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "level_gameover"), 1);
    EXPECT_TRUE(b.match->gameover());
}

// A shape too big for the old board but not for the grown one: the check after the growing pass
// reads the grown board, not the one the pass started on.
TEST(EndCheck, CheckAfterALevelUpSeesTheGrownBoard) {
    RulesBoard b;
    b.build(3);
    b.session().neededLineForNextLevel = 1;
    b.offerNothing();
    b.offer(0, "1111");
    for (int k : {0, 1, 2}) b.place(k);
    b.pass();
    ASSERT_EQ(b.session().size(), 4);
    b.h.seconds(0.35);
    EXPECT_FALSE(b.match->gameover());
    const auto events = RulesBoard::takeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "level_gameover"), 0);
}

TEST(EndCheck, KeyGEndsTheGameAtOnceWithoutAnEvent) {
    RulesBoard b;
    b.build(3);
    b.offer(0, "1");
    engine::prefs().setInt("savedSize", 3);
    b.h.key(engine::Key::G);
    EXPECT_TRUE(b.match->gameover());
    EXPECT_FALSE(b.match->topBar->activeSelf());
    EXPECT_FALSE(b.match->button3->activeSelf());
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 0);
    EXPECT_TRUE(RulesBoard::takeEvents().empty());
}

}  // namespace
}  // namespace rules_test
