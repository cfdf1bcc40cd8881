// The end check's reading of the board: a pattern fits a face grid when every 1 lands on a free
// cell; the faces are read in the footprints a spawn really leaves there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/model/board.h"
#include "game/model/footprints.h"
#include "game/model/rules.h"
#include "game/model/shapes.h"

namespace {

using shapes::Grid;

// Rows joined by '-', as shape patterns are written.
Grid grid(const std::string& text) {
    // Starts with one row so that the first digit has somewhere to go. An empty text therefore
    // gives one row without columns, which is not the same as Grid{} with no rows; the cases below
    // use both. "11-01" becomes {{1, 1}, {0, 1}}.
    Grid g(1);
    for (char ch : text) {
        if (ch == '-')
            g.emplace_back();
        else
            g.back().push_back(ch - '0');
    }
    return g;
}

// Takes cell indices, not positions. An index that is not on the board, such as the -1 faceCell
// returns for an unknown face, matches no cell and so frees nothing.
model::Board fullExcept(int n, const std::vector<int>& freeCells) {
    model::Board b(n);
    for (int k = 0; k < b.cellCount(); ++k)
        if (std::find(freeCells.begin(), freeCells.end(), k) == freeCells.end()) b.place(k, 1);
    return b;
}

TEST(EndCheck, PatternFitsWhenEveryOneLandsOnAFreeCell) {
    const struct {
        const char* what;
        // Here 1 means a free cell and 0 an occupied one, the reverse of what one may expect of a
        // board.
        Grid array;
        // Here 1 means a cell the piece needs, while 0 asks nothing of the cell beneath. Zeros
        // still count towards width and height, which is why "0000" is refused on a face three
        // wide.
        Grid pattern;
        bool fits;
    } cases[] = {
        {"single cube on the last cell", grid("000-000-001"), grid("1"), true},
        {"offsets run to the far edges", grid("000-000-011"), grid("11"), true},
        {"no offset fits", grid("000-000-001"), grid("11"), false},
        {"never turned", grid("100-100-000"), grid("11"), false},
        {"standing pair", grid("100-100-000"), grid("1-1"), true},
        {"never mirrored", grid("01-11"), grid("10-11"), false},
        {"holes may cover occupied cells", grid("101"), grid("101"), true},
        {"three rows tall fits at row 0 only", grid("100-100-100"), grid("1-1-1"), true},
        {"wider than the face", grid("111-111-111"), grid("1111"), false},
        {"taller than the face", grid("111-111-111"), grid("1-1-1-1"), false},
        {"no ones fits a full face", grid("000-000-000"), grid("000"), true},
        {"no ones, still too wide", grid("000-000-000"), grid("0000"), false},
        {"no columns at all", grid("111-111-111"), grid(""), false},
        {"no rows at all", grid("111-111-111"), Grid{}, false},
        {"empty face", Grid{}, grid("1"), false},
        {"short rows of the face are occupied", Grid{{1, 1}, {1}}, grid("11-11"), false},
        {"short rows of the pattern are empty", grid("11-10"), Grid{{1, 1}, {1}}, true},
    };
    // The pattern is shifted but not turned or mirrored. "11" on "000-000-011" fits at row 2,
    // column 1; "10-11" on "01-11" fails because its top left 1 meets a 0. A cell lacking from a
    // short row counts as occupied on the face and as not needed in the pattern.
    for (const auto& c : cases) EXPECT_EQ(model::hasPattern(c.array, c.pattern), c.fits) << c.what;
}

TEST(EndCheck, FaceGridsRunDownTheLayersAndAlongTheirAxis) {
    // Free cells as (row, column) of the face grid; the rest of the board is full.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> free;
        // The fits and doesNot patterns differ by a swap of rows and columns, by a mirroring or by
        // one extra cell, so a face read along the wrong axis or backwards gives the wrong answer.
        const char* fits;
        const char* doesNot;
    } shapes[] = {
        {"pair in a row", {{1, 1}, {1, 2}}, "11", "1-1"},
        {"pair in a column", {{1, 1}, {2, 1}}, "1-1", "11"},
        {"falling diagonal", {{0, 0}, {1, 1}}, "10-01", "01-10"},
        {"ragged L", {{0, 1}, {0, 2}, {1, 1}}, "11-1", "11-01"},
    };
    for (int face = 1; face <= 6; ++face) {
        for (const auto& s : shapes) {
            SCOPED_TRACE("face " + std::to_string(face) + ", " + s.what);
            std::vector<int> freeCells;
            // faceCell turns row and column into an index and faceGrid must read them back the
            // same way. On face 1, (1, 1) and (1, 2) are cells 12 and 15.
            for (auto [r, c] : s.free) freeCells.push_back(model::faceCell(face, 3, r, c));
            const Grid g = model::faceGrid(fullExcept(3, freeCells), face);
            EXPECT_TRUE(model::hasPattern(g, grid(s.fits))) << s.fits;
            EXPECT_FALSE(model::hasPattern(g, grid(s.doesNot))) << s.doesNot;
        }
    }
}

TEST(EndCheck, InnerCellsAreNotOnAnyFace) {
    // Cell 13 is (1, -1, 1), the centre of a 3-board. It is the only free cell, yet no face grid
    // contains it.
    const model::Board b = fullExcept(3, {13});
    EXPECT_FALSE(model::patternFits(b, "1", 0, false));
    EXPECT_FALSE(model::shapeFits(b, 0, 0, false));
}

TEST(EndCheck, ColourPieceFitsOnlyTheFaceOfItsColour) {
    // The middle of face 3, which no other face shares.
    std::vector<int> middle;
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c < 4; ++c) middle.push_back(model::faceCell(3, 5, r, c));
    const model::Board b = fullExcept(5, middle);
    EXPECT_TRUE(model::patternFits(b, "111-111-111", 3, true));
    // The other five faces have no free cell, and 0, 7 and -1 name no face, so in colour mode even
    // a single cube is refused.
    for (int colour : {1, 2, 4, 5, 6, 0, 7, -1})
        EXPECT_FALSE(model::patternFits(b, "1", colour, true)) << colour;
    EXPECT_TRUE(model::patternFits(b, "1", 0, false)) << "normal mode tries every face";
}

// What fits is a footprint a spawn leaves on the face, not the pattern as written: a face with
// room for exactly one footprint takes the shape, one with room for the plain pattern alone,
// where no spawn leaves it, does not.
TEST(EndCheck, FacesFitTheFootprintsASpawnLeavesThere) {
    const std::string pattern = "11-01";
    const int shape = int(std::find(shapes::patterns().begin(), shapes::patterns().end(), pattern) -
                          shapes::patterns().begin());
    // Had the pattern left the catalogue, find would return the end; the assert stops the test
    // before that index is used as a shape.
    ASSERT_LT(shape, shapes::kCount);
    // Lays the grid at row 0, column 0 of the face and lists the cells under its ones, so the
    // board built from them has room for exactly that footprint.
    auto freeOf = [](int face, const Grid& g) {
        std::vector<int> cells;
        for (size_t r = 0; r < g.size(); ++r)
            for (size_t c = 0; c < g[r].size(); ++c)
                if (g[r][c] == 1) cells.push_back(model::faceCell(face, 3, int(r), int(c)));
        return cells;
    };
    int plainRefused = 0;
    for (int face = 1; face <= 6; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        const std::vector<Grid> prints = footprints::onFace(face, pattern);
        ASSERT_FALSE(prints.empty());
        for (const Grid& fp : prints) {
            const model::Board b = fullExcept(3, freeOf(face, fp));
            EXPECT_TRUE(model::shapeFits(b, shape, face, true));
            EXPECT_TRUE(model::patternFits(b, pattern, face, true));
            EXPECT_TRUE(model::shapeFits(b, shape, 0, false));
        }
        // Where the plain pattern is itself one of the footprints, the face rightly accepts it,
        // and there is nothing to refuse.
        if (std::find(prints.begin(), prints.end(), grid(pattern)) == prints.end()) {
            const model::Board plain = fullExcept(3, freeOf(face, grid(pattern)));
            EXPECT_FALSE(model::shapeFits(plain, shape, face, true));
            ++plainRefused;
        }
    }
    // Without this count the refusal check could be skipped on all six faces and the test would
    // still pass.
    EXPECT_GT(plainRefused, 0) << "some face turns the piece away from its pattern";
}

TEST(EndCheck, NoBoardFitsNothing) {
    for (int n : {0, 2}) {
        // Nothing is placed on these boards, so the refusal of a single cube has to come from the
        // size and not from taken cells.
        model::Board b(n);
        EXPECT_FALSE(model::patternFits(b, "1", 0, false)) << n;
        EXPECT_FALSE(model::shapeFits(b, 0, 0, false)) << n;
    }
}

}  // namespace
