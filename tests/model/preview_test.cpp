// The preview of a drop and the fit map: both must say exactly what the rules then do.
#include "game/model/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "game/model/footprints.h"
#include "game/model/shapes.h"

namespace {

// Compares the forecasts of previewDrop and fitMap with what happens when the same move is really
// made. Two tests use small fixed boards; the last plays seeded random games, in which every drop
// is previewed, then carried out with place and clearingPass, and the cleared lines are compared.
// Before each drop the fit map is checked against facesByGrid, a slower reading made from face
// grids, and against anyOfferFits. freePlacements supplies the moves and deal refills the offers,
// so a game runs until no offer fits.
model::Session sessionOf(int n, model::Mode mode = model::Mode::Normal) {
    model::Session s;
    s.mode = mode;
    s.board = model::Board(n);
    return s;
}

// previewDrop takes positions, while the tests think in cell indices.
std::vector<glm::ivec3> at(int n, const std::vector<int>& cells) {
    std::vector<glm::ivec3> out;
    for (int k : cells) out.push_back(model::cellPosition(n, k));
    return out;
}

// A line is held as a first cell and a step. On a 3-board, start 0 with stride 9 gives 0, 9, 18,
// and stride 3 gives 0, 3, 6.
std::vector<int> lineCells(int n, const model::Line& l) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(l.start + i * l.stride);
    return out;
}

TEST(Preview, SaysWhatTheDropAndItsPassDo) {
    // A 3-board whose front-top row (cells 0, 3, 6) and the column under cell 0 (0, 9, 18)
    // lack only cell 0.
    model::Session s = sessionOf(3);
    for (int k : {3, 6, 9, 18}) s.board.place(k);
    const struct {
        const char* what;
        std::vector<glm::ivec3> positions;
        model::Refusal refusal;
        std::vector<int> cells;
        // Compared in order, so the column down the layers has to come before the row along X.
        std::vector<std::vector<int>> lines;
    } cases[] = {
        {"fills two lines at once", at(3, {0}), model::Refusal::None, {0}, {{0, 9, 18}, {0, 3, 6}}},
        {"fills none", at(3, {1, 2}), model::Refusal::None, {1, 2}, {}},
        {"over a taken cell", at(3, {0, 3}), model::Refusal::Occupied, {0, 3}, {}},
        {"half off the board shows its inside half",
         {{0, 0, 0}, {-1, 0, 0}},
         model::Refusal::Outside,
         {0},
         {}},
    };
    for (const auto& c : cases) {
        // The last two arguments differ here, and Normal mode accepts that; the next test shows
        // Colour mode refusing such a pair.
        const model::DropPreview p = model::previewDrop(s, c.positions, 0, 1);
        EXPECT_EQ(p.refusal, c.refusal) << c.what;
        EXPECT_EQ(p.cells, c.cells) << c.what;
        EXPECT_EQ(p.valid(), c.refusal == model::Refusal::None) << c.what;
        std::vector<std::vector<int>> lines;
        for (const model::Line& l : p.lines) lines.push_back(lineCells(3, l));
        EXPECT_EQ(lines, c.lines) << c.what;
    }
    // Cell 0 is previewed several times over, so a preview that really placed its cubes would show
    // in this count.
    EXPECT_EQ(s.board.occupiedCount(), 4) << "the preview changed the session";
}

TEST(Preview, ColourModeRefusesTheWrongFaceAndKeepsMixedLines) {
    model::Session s = sessionOf(5, model::Mode::Colour);
    // Row z = 0 of the top layer along X: four red cubes and one free cell (x = 4).
    for (int x = 0; x < 4; ++x) s.board.place(model::cellIndex(5, {x, 0, 0}), 2);
    const auto last = std::vector<glm::ivec3>{{4, 0, 0}};
    // In colour mode the last two numbers must agree: 2 with 1 is refused, while 2 with 2 and 1
    // with 1 pass.
    EXPECT_EQ(model::previewDrop(s, last, 2, 1).refusal, model::Refusal::WrongColour);
    const model::DropPreview red = model::previewDrop(s, last, 2, 2);
    ASSERT_TRUE(red.valid());
    EXPECT_EQ(red.lines.size(), 1u) << "one colour all along: it clears";
    const model::DropPreview green = model::previewDrop(s, last, 1, 1);
    ASSERT_TRUE(green.valid());
    EXPECT_TRUE(green.lines.empty()) << "a full line of two colours stays";
}

// Per face by the end check's own older reading: every footprint a spawn leaves on the face,
// matched against the face grid.
unsigned facesByGrid(const model::Board& b, int shape, int colorId, bool colourMode) {
    unsigned out = 0;
    const std::string& pattern = shapes::patterns()[static_cast<size_t>(shape)];
    for (int f = 1; f <= 6; ++f) {
        if (colourMode && f != colorId) continue;
        const shapes::Grid g = model::faceGrid(b, f);
        // Face f sets bit f - 1, so room on faces 1 and 3 reads as 5. fitMap uses the same layout,
        // which lets the two be compared as plain numbers.
        for (const shapes::Grid& fp : footprints::onFace(f, pattern))
            if (model::hasPattern(g, fp)) out |= 1u << (f - 1);
    }
    return out;
}

// Every set of cells some footprint covers on some face, free at the moment.
std::vector<std::vector<int>> freePlacements(const model::Session& s, int shape, int colorId) {
    // One set of cells can be listed more than once, since edge and corner cells belong to several
    // faces. That only makes such a drop likelier to be picked.
    std::vector<std::vector<int>> out;
    const int n = s.size();
    const std::string& pattern = shapes::patterns()[static_cast<size_t>(shape)];
    for (int f = 1; f <= 6; ++f) {
        if (s.colour() && f != colorId) continue;
        for (const shapes::Grid& fp : footprints::onFace(f, pattern)) {
            const int rows = static_cast<int>(fp.size());
            const int cols = rows ? static_cast<int>(fp[0].size()) : 0;
            // The bounds keep the whole footprint on the face: one two rows tall on a 3-board
            // starts at row 0 or 1.
            for (int y = 0; y + rows <= n; ++y)
                for (int x = 0; x + cols <= n; ++x) {
                    std::vector<int> cells;
                    bool free = true;
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < cols; ++c)
                            if (fp[static_cast<size_t>(r)][static_cast<size_t>(c)] == 1) {
                                const int k = model::faceCell(f, n, y + r, x + c);
                                free = free && !s.board.occupied(k);
                                cells.push_back(k);
                            }
                    if (free) out.push_back(cells);
                }
        }
    }
    return out;
}

void deal(model::Session& s, std::mt19937& rng) {
    // The pool is looked up at every deal, so it follows the board's present size.
    const auto pool = shapes::poolFor(s.size());
    for (model::Offer& o : s.offers) {
        // The standard leaves the distributions' method to the library, so a seed repeats its game
        // within one standard library but may play another game elsewhere.
        o.shape = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
        o.colorId = std::uniform_int_distribution<int>(1, 6)(rng);
        o.used = false;
    }
}

// Fifty seeded games played to their end: after every drop the map agrees with the end
// check (the game ends exactly when every map is empty) and, face by face, with the grid.
TEST(FitMap, AgreesWithTheEndCheckOnEveryDropOfFiftyGames) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        std::mt19937 rng(seed);
        // Every fifth seed plays in colour on a 5-board, ten games in all; the other forty are
        // Normal games on a 3-board.
        const bool colour = seed % 5 == 0;
        model::Session s =
            sessionOf(colour ? 5 : 3, colour ? model::Mode::Colour : model::Mode::Normal);
        deal(s, rng);
        int drops = 0;
        for (; drops < 400; ++drops) {
            const std::array<unsigned, 3> map = model::fitMap(s);
            for (size_t i = 0; i < 3; ++i) {
                const model::Offer& o = s.offers[i];
                // A slot that isn't offered must have an empty map, whatever shape it still holds.
                const unsigned want =
                    o.offered() ? facesByGrid(s.board, o.shape, o.colorId, colour) : 0u;
                ASSERT_EQ(map[i], want) << "seed " << seed << " drop " << drops << " slot " << i;
            }
            const bool empty = std::all_of(map.begin(), map.end(), [](unsigned m) { return !m; });
            ASSERT_EQ(empty, !model::anyOfferFits(s)) << "seed " << seed << " drop " << drops;
            if (empty) break;
            // A random offer that fits, dropped on a random free placement.
            std::vector<size_t> fitting;
            for (size_t i = 0; i < 3; ++i)
                if (map[i]) fitting.push_back(i);
            model::Offer& o = s.offers[fitting[rng() % fitting.size()]];
            const auto places = freePlacements(s, o.shape, o.colorId);
            ASSERT_FALSE(places.empty()) << "seed " << seed << ": the map shows a fit that is not";
            const std::vector<int>& cells = places[rng() % places.size()];
            // Has to run before place, because it reads the board as it stands before the drop.
            const model::DropPreview p =
                model::previewDrop(s, at(s.size(), cells), o.colorId, o.colorId);
            ASSERT_TRUE(p.valid());
            model::EventQueue events;
            // Taken before the drop, so that both lists of lines are expanded with the size the
            // cells were numbered for, even if the session's size changes afterwards.
            const int before = s.size();
            // The Drop is put together by hand with Refusal::None, which is justified only because
            // the preview has just been asserted valid.
            model::place(s, model::Drop{cells, model::Refusal::None}, o.colorId, events);
            const model::Pass pass = model::clearingPass(s, events);
            ASSERT_EQ(pass.lines.size(), p.lines.size()) << "seed " << seed;
            for (size_t l = 0; l < p.lines.size(); ++l)
                EXPECT_EQ(lineCells(before, pass.lines[l].line), lineCells(before, p.lines[l]));
            // Marked only after the pass; a new deal waits until all three offers are used.
            o.used = true;
            if (std::all_of(s.offers.begin(), s.offers.end(),
                            [](const model::Offer& x) { return x.used; }))
                deal(s, rng);
        }
        // The only way out below 400 is the break on an empty map, so this tells a finished game
        // from one cut off by the limit.
        EXPECT_LT(drops, 400) << "seed " << seed << " never ended";
    }
}

}  // namespace
