// The end check after a drop that grows the board: it must judge the board that stands after
// the growth, not the one the drop was made on.
#include <algorithm>
#include <string>

#include "engine/store.h"
#include "game/model/rules.h"
#include "game/reports/analytics_event_control.h"
#include "puzzle_fixture.h"

namespace {

class GrowthEnd : public PuzzleFixture {};

// A 4-board whose six face centres are taken, so no 3 x 3 square fits any face, and whose
// top-front edge (cells 0..3) lacks only cell 0. Slot 1 offers a single cube, slots 2 and 3
// the 3 x 3 square. Dropping the cube on cell 0 completes the 16th line at size 4: the board
// grows to 5, whose three new outer layers are empty, so the square fits and the game goes on.
TEST_F(GrowthEnd, TheDropThatGrowsTheBoardIsJudgedOnTheGrownBoard) {
    constexpr int n = 4;
    auto& p = engine::prefs();
    p.setInt("savedSize", n);
    for (int k = 0; k < n * n * n; ++k) {
        const glm::ivec3 q = model::cellPosition(n, k);
        const int x = q.x, y = -q.y, z = q.z;
        auto mid = [](int v) { return v == 1 || v == 2; };
        const bool centre = (z == 0 || z == 3)   ? mid(x) && mid(y)
                            : (x == 0 || x == 3) ? mid(y) && mid(z)
                            : (y == 0 || y == 3) ? mid(x) && mid(z)
                                                 : false;
        const bool edge = k >= 1 && k <= 3;
        p.setInt(std::to_string(k), centre || edge ? 1 : 0);
    }
    p.setFloat("lastScore", 100.0f);
    p.setString("savedSlots", "0:1:0,18:2:0,18:3:0");
    startGame();
    ASSERT_EQ(game::session().size(), n);
    ASSERT_EQ(slot(2).shapeOfCurrent(), "111-111-111");
    // The saved game does not keep the lines toward the level: one short of it.
    game::session().successCounter = 15;
    game::session().neededLineForNextLevel = 16;

    // On the old board, with the edge line cleared, only the cube would have fitted.
    model::Board old = game::session().board;
    for (int k : {0, 1, 2, 3}) old.clear(k);
    for (int s = 1; s <= 6; ++s)
        ASSERT_FALSE(model::shapeFits(old, 18, s, false)) << "the square fits face " << s;

    const auto moves = play::legalMoves();
    const auto move = std::find_if(moves.begin(), moves.end(), [](const play::Move& m) {
        return m.slot == 1 && m.covers == std::vector<int>{0};
    });
    ASSERT_NE(move, moves.end()) << "no way to drop the cube on cell 0";
    play::setCamera(move->pitch, move->yaw);
    h.frames(2);
    AnalyticsEventControl::consumed->clear();
    ASSERT_TRUE(play::dragSlot(h, move->slot, move->cell));
    h.seconds(1.0);  // the pass, the level-up and the end check 0.3 s after it
    ASSERT_TRUE(h.runUntil([&] { return !builder().busy(); }, 20.0));
    h.seconds(1.0);

    EXPECT_TRUE(raised("cube_levelup_2"));
    EXPECT_EQ(game::session().size(), 5);
    EXPECT_FALSE(match().gameover()) << "the grown board has room for the square";
    EXPECT_FALSE(raised("level_gameover"));
    EXPECT_EQ(p.getInt("savedSize"), 5) << "a game that goes on is saved at its new size";
    EXPECT_FALSE(play::legalMoves().empty());
}

}  // namespace
