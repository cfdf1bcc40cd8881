// Whole games played by a small test player through the real input path: slot press, pointer
// drag, release. Seeded, so every run plays the same games.
#include <algorithm>
#include <set>

#include "engine/class_wide.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/play/save_game_system.h"
#include "game/rewards/main_singleton.h"
#include "puzzle_fixture.h"

namespace {

// Every line of an N-board as cell lists, in the clearing pass's order.
std::vector<std::vector<int>> allLines(int n) {
    std::vector<std::vector<int>> out;
    auto line = [&](int s, int d) {
        std::vector<int> l;
        for (int i = 0; i < n; ++i) l.push_back(s + i * d);
        out.push_back(l);
    };
    for (int s = 0; s < n * n * n; s += n) line(s, 1);
    for (int s = 0; s < n * n; ++s) line(s, n * n);
    for (int s = 0; s < n * n * n; ++s)
        if ((s / n) % n == 0) line(s, n);
    return out;
}

class WholeGame : public PuzzleFixture {
  protected:
    std::vector<bool> occupancy() {
        std::vector<bool> occ;
        for (auto& c : *builder().allCubes)
            occ.push_back(c && c->getComponent<MainCube>()->isOcuupied());
        return occ;
    }

    // The number of lines a move would complete.
    int linesCompleted(const play::Move& m) {
        const int n = builder().cubeSize;
        auto occ = occupancy();
        for (int k : m.covers) occ[static_cast<size_t>(k)] = true;
        int lines = 0;
        for (const auto& l : allLines(n))
            if (std::all_of(l.begin(), l.end(), [&](int k) { return occ[static_cast<size_t>(k)]; }))
                ++lines;
        return lines;
    }

    // Plays one move: the one that completes the most lines, ties broken by the seed.
    bool playOne(const std::vector<play::Move>& moves) {
        int best = -1;
        std::vector<size_t> picks;
        for (size_t i = 0; i < moves.size(); ++i) {
            const int l = linesCompleted(moves[i]);
            if (l > best) {
                best = l;
                picks.clear();
            }
            if (l == best) picks.push_back(i);
        }
        const play::Move& m = moves[picks[static_cast<size_t>(
            engine::random().range(0, static_cast<int>(picks.size())))]];
        play::setCamera(m.pitch, m.yaw);
        h.frames(2);
        return play::dragSlot(h, m.slot, m.cell);
    }

    void settle() {
        h.seconds(0.45);  // the clearing pass, then the end check 0.3 s later
        h.runUntil([&] { return !builder().busy(); }, 20.0);
        h.frames(40);  // let the adopted cells run their self-check
    }
};

TEST_F(WholeGame, NormalGameGrowsToFiveScoresEveryLineAndEndsOnlyWhenNothingFits) {
    startGame();
    int size = 3, linesAtSize = 0, drops = 0;
    float expected = 0;
    bool reachedFive = false;
    while (!match().gameover() && drops < 3000) {
        const auto moves = play::legalMoves();
        if (moves.empty()) {
            settle();
            break;
        }
        ASSERT_FALSE(match().gameover()) << "the game ended while a shape still fit";
        const auto before = occupancy();
        ASSERT_TRUE(playOne(moves)) << "drop " << drops;
        ++drops;
        // Score the drop independently: every line full after the drop counts, at the size
        // the board has when that line is reached (a level-up raises it mid-pass).
        std::vector<bool> after = before;
        int covered = 0;
        for (size_t k = 0; k < after.size(); ++k)
            if (!before[k] && (*builder().allCubes)[k] &&
                (*builder().allCubes)[k]->childCount() > 0) {
                after[k] = true;
                ++covered;
            }
        if (covered == 0) {
            std::string lines;
            for (auto& l : engine::takeLogLines()) lines += l + "\n";
            FAIL() << "drop " << drops << " placed nothing; log:\n" << lines;
        }
        h.frames(1);  // the pass runs in the frame after the drop
        for (const auto& l : allLines(size)) {
            if (!std::all_of(l.begin(), l.end(),
                             [&](int k) { return after[static_cast<size_t>(k)]; }))
                continue;
            expected += float(size);
            if (size < 5 && ++linesAtSize >= (size == 3 ? 8 : 16)) {
                ++size;
                linesAtSize = 0;
            }
        }
        EXPECT_FLOAT_EQ(match().score(), expected) << "after drop " << drops;
        settle();
        EXPECT_EQ(game::session().size(), size);
        reachedFive = reachedFive || size == 5;
    }
    EXPECT_TRUE(reachedFive) << "the board never grew to 5 in " << drops << " drops";
    EXPECT_TRUE(match().gameover()) << "no move was left, so the game must be over";
    EXPECT_TRUE(play::legalMoves().empty());
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 0) << "a finished game is never resumed";
}

TEST_F(WholeGame, ASaveTakenAfterAnyDropResumesToTheSameBoardAndScore) {
    startGame();
    for (int drop = 0; drop < 12 && !match().gameover(); ++drop) {
        const auto moves = play::legalMoves();
        ASSERT_FALSE(moves.empty());
        ASSERT_TRUE(playOne(moves));
        settle();
        ASSERT_GE(engine::prefs().getInt("savedSize"), 3) << "every drop that leaves a move saves";
    }
    const auto board = occupancy();
    const float score = match().score();
    const int size = builder().cubeSize;
    // A new run of the app: fresh class-wide state, the scene built afresh, the game started.
    engine::resetAllClassWide();
    h.engine.loadScene(names::kScene1);
    h.frames(1);
    startGame();
    EXPECT_EQ(builder().cubeSize, size);
    EXPECT_EQ(occupancy(), board);
    EXPECT_FLOAT_EQ(match().score(), score);
    h.seconds(8.0);
    EXPECT_EQ(h.component<engine::Label>("lblScore").text, std::to_string(static_cast<int>(score)));
}

}  // namespace
