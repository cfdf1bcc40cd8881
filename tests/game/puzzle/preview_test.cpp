// The landing preview against the release: dragged over every cell the camera shows, on seeded
// games from every kind of view, the preview must name the cells and lines the release then
// fills and clears, and refuse exactly where the release refuses.
#include "game/model/preview.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/random.h"
#include "game/model/footprints.h"
#include "puzzle_fixture.h"

namespace {

// Plays seeded games of up to 60 drops and holds the preview to what the release does. Each round
// sets a view, picks a piece from a free slot and moves it over every cell the pointer can reach.
// A refused cell is released on the spot, must leave the board and slot unchanged, and the piece
// is picked up again. One of the valid cells is then drawn at random, and the board worked out
// from its preview must equal the real one after the line check. The parameter is the seed and
// whether it is a colour game.
class LandingPreview : public PuzzleFixture,
                       public ::testing::WithParamInterface<std::pair<unsigned, bool>> {
  protected:
    // The driver calls this to let one frame pass between pointer steps. It captures the fixture,
    // so it must not outlive the test.
    std::function<void()> frame() {
        return [this] { h.frames(1); };
    }
    // Depends on the current view, so it is asked after the camera has been set and frames have
    // run.
    std::vector<int> reachable() {
        std::vector<int> out;
        for (int k = 0; k < game::session().board.cellCount(); ++k)
            if (play::pointerForCell(k)) out.push_back(k);
        return out;
    }
    // Starts at a different slot as the drops go on, so all three get used: from 4 tries slots 2,
    // 3 and 1. Returns 0 when all are used, which the test takes as a failure.
    int freeSlot(int from) {
        for (int i = 0; i < 3; ++i) {
            const int s = (from + i) % 3 + 1;
            if (!slot(s).didUsed()) return s;
        }
        return 0;
    }
    static bool logged(const std::vector<std::string>& lines, const char* line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_P(LandingPreview, ShowsExactlyWhatTheReleaseDoes) {
    const auto [seed, colour] = GetParam();
    // Seeded before the game starts, so the deal follows from the seed too.
    engine::random().setSeed(seed);
    startGame(colour);
    const auto& views = footprints::views();
    int validDrops = 0, refusals = 0, linesSeen = 0;
    for (int drop = 0; drop < 60 && !match().gameover(); ++drop) {
        // Seed and drop number together choose the view: seed 3 begins at index 21 and moves on by
        // 5 each drop, wrapped to the number of views.
        const footprints::View& v =
            views[(seed * 7 + static_cast<unsigned>(drop) * 5) % views.size()];
        play::setCamera(v.pitch, v.yaw);
        h.frames(2);
        const int s = freeSlot(drop);
        ASSERT_NE(s, 0);
        const std::vector<int> cells = reachable();
        ASSERT_FALSE(cells.empty());
        ASSERT_TRUE(play::holdSlot(frame(), s, cells.front()));
        // Over every cell in sight; each refusal is released where it was shown.
        std::vector<int> valid;
        for (int k : cells) {
            ASSERT_TRUE(play::moveHeld(frame(), k));
            ASSERT_NE(control().pieceInHand(), nullptr);
            const model::DropPreview p = control().preview();
            if (p.valid()) {
                valid.push_back(k);
                continue;
            }
            const model::Board before = game::session().board;
            // Empties the log, so a refusal line found below comes from this release.
            engine::takeLogLines();
            play::releaseHeld(frame());
            h.frames(1);
            ++refusals;
            EXPECT_EQ(game::session().board, before) << "a refused preview at cell " << k;
            EXPECT_FALSE(slot(s).didUsed()) << "cell " << k;
            // A preview without cells is not held to a log line; the unchanged board and slot are
            // enough.
            if (!p.cells.empty()) {
                EXPECT_TRUE(logged(engine::takeLogLines(), model::logLineOf(p.refusal)))
                    << "cell " << k << " was shown refused as " << model::logLineOf(p.refusal);
            }
            // The release gave the piece back to its slot, and the next move needs one in hand.
            ASSERT_TRUE(play::holdSlot(frame(), s, k));
        }
        // Nothing fits from this view, so the piece is let go and the next drop tries another.
        if (valid.empty()) {
            play::releaseHeld(frame());
            h.frames(1);
            continue;
        }
        // One of the valid ones is dropped: the board after its pass is the preview's.
        const int k = valid[engine::random().range(0, static_cast<int>(valid.size()))];
        // The sweep ended over some other cell, so the piece is moved back and its preview read
        // afresh.
        ASSERT_TRUE(play::moveHeld(frame(), k));
        const model::DropPreview p = control().preview();
        ASSERT_TRUE(p.valid()) << "cell " << k << " was valid a moment ago";
        linesSeen += static_cast<int>(p.lines.size());
        model::Board expected = game::session().board;
        // Read before the release, which may refill the slot with another colour.
        const int colourOf = colour ? slot(s).randomColorId() : 0;
        // The piece is placed before the lines are cleared, since they can run through its own
        // cells.
        for (int c : p.cells) expected.place(c, colourOf);
        for (const model::Line& l : p.lines)
            for (int i = 0; i < expected.size(); ++i) expected.clear(l.start + i * l.stride);
        play::releaseHeld(frame());
        h.frames(1);  // the line check
        ++validDrops;
        const model::Board& now = game::session().board;
        // Cleared lines can make the board grow, so the expected one is grown to the same size
        // before the cells are compared.
        if (now.size() > expected.size()) expected = expected.grownTo(now.size());
        ASSERT_EQ(now.cells(), expected.cells())
            << "seed " << seed << " drop " << drop << " at cell " << k;
        h.seconds(0.45);
        // Presses are not taken while the board is being built, so the next pick waits for the
        // builder.
        ASSERT_TRUE(h.runUntil([&] { return !builder().busy(); }, 20.0));
    }
    // These floors keep the test from passing on a game that hardly dropped, cleared or refused
    // anything. Lines are not demanded of the colour game.
    EXPECT_GT(validDrops, 5);
    if (!colour) {
        EXPECT_GT(linesSeen, 0);
    }
    EXPECT_GT(refusals, 0);
}

// Names each run by mode and seed, as in Normal3 or Colour21.
INSTANTIATE_TEST_SUITE_P(Seeds, LandingPreview,
                         ::testing::Values(std::pair{3u, false}, std::pair{8u, false},
                                           std::pair{21u, true}),
                         [](const auto& info) {
                             return std::string(info.param.second ? "Colour" : "Normal") +
                                    std::to_string(info.param.first);
                         });

}  // namespace
