// The end of the game: fitting a shape's pattern onto the outer faces, and what follows when
// one fits or none does.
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

using Grid = MatchControl::Grid;

// Rows joined by '-', as shape patterns are written.
Grid grid(const std::string& text) {
    Grid g(1);
    for (char ch : text) {
        if (ch == '-')
            g.emplace_back();
        else
            g.back().push_back(ch - '0');
    }
    return g;
}

TEST(EndCheck, PatternFitsWhenEveryOneLandsOnAFreeCell) {
    const struct {
        const char* what;
        Grid array;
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
    for (const auto& c : cases)
        EXPECT_EQ(MatchControl::HasPattern(c.array, c.pattern), c.fits) << c.what;
}

// The world cell under row r, column c of a face grid.
int faceCell(int face, int n, int r, int c) {
    switch (face) {
        case 1:
            return cellIndex(n, c, -r, 0);
        case 2:
            return cellIndex(n, c, -r, n - 1);
        case 3:
            return cellIndex(n, n - 1, -r, c);
        case 4:
            return cellIndex(n, 0, -r, c);
        case 5:
            return cellIndex(n, r, 0, c);
        default:
            return cellIndex(n, r, -(n - 1), c);
    }
}

TEST(EndCheck, FaceGridsRunDownTheLayersAndAlongTheirAxis) {
    // Free cells as (row, column) of the face grid; the rest of the board is full.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> free;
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
            RulesBoard b;
            b.build(3, true);  // colour mode tests the piece's own face alone
            std::vector<int> freeCells;
            for (auto [r, c] : s.free) freeCells.push_back(faceCell(face, 3, r, c));
            b.fillExcept(freeCells);
            b.builder->RefreshBools();
            const BoolArray& flags = b.control->allCubeBools;
            EXPECT_TRUE(b.match->CheckEndForShapes(3, flags, s.fits, face)) << s.fits;
            EXPECT_FALSE(b.match->CheckEndForShapes(3, flags, s.doesNot, face)) << s.doesNot;
        }
    }
}

TEST(EndCheck, InnerCellsAreNotOnAnyFace) {
    RulesBoard b;
    b.build(3);
    b.fillExcept({13});
    b.builder->RefreshBools();
    EXPECT_FALSE(b.match->CheckEndForShapes(3, b.control->allCubeBools, "1", 0));
}

TEST(EndCheck, ColourPieceFitsOnlyTheFaceOfItsColour) {
    RulesBoard b;
    b.build(5, true);
    // The middle of face 3, which no other face shares.
    std::vector<int> middle;
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c < 4; ++c) middle.push_back(faceCell(3, 5, r, c));
    b.fillExcept(middle);
    b.builder->RefreshBools();
    const BoolArray& flags = b.control->allCubeBools;
    EXPECT_TRUE(b.match->CheckEndForShapes(5, flags, "111-111-111", 3));
    for (int colour : {1, 2, 4, 5, 6, 0, 7, -1})
        EXPECT_FALSE(b.match->CheckEndForShapes(5, flags, "1", colour)) << colour;
}

TEST(EndCheck, FacesAreTriedInTheirOrderThroughTheFootprintHook) {
    struct Restore {
        ~Restore() { MatchControl::footprintsForFace = nullptr; }
    } restore;
    std::vector<int> asked;
    auto mirroring = [&](int face, const Grid& pattern, int size) {
        asked.push_back(face);
        EXPECT_EQ(size, 3);
        EXPECT_EQ(pattern, grid("11-01"));
        // A footprint turned to the face: here, the pattern mirrored left to right.
        Grid mirrored = pattern;
        for (auto& row : mirrored) std::reverse(row.begin(), row.end());
        return std::vector<Grid>{mirrored};
    };
    {
        RulesBoard b;
        MatchControl::footprintsForFace = mirroring;
        b.build(3);
        b.placeAll();
        b.builder->RefreshBools();
        EXPECT_FALSE(b.match->CheckEndForShapes(3, b.control->allCubeBools, "11-01", 0));
        EXPECT_EQ(asked, (std::vector<int>{1, 4, 3, 5, 6, 2}));
    }

    // Face 3 has room for the mirrored piece only: what fits is the hook's footprint.
    RulesBoard open;
    open.build(3);
    open.fillExcept({faceCell(3, 3, 0, 0), faceCell(3, 3, 0, 1), faceCell(3, 3, 1, 0)});
    open.builder->RefreshBools();
    const BoolArray& flags = open.control->allCubeBools;
    EXPECT_FALSE(open.match->CheckEndForShapes(3, flags, "11-01", 0)) << "the plain pattern";
    MatchControl::footprintsForFace = mirroring;
    asked.clear();
    EXPECT_TRUE(open.match->CheckEndForShapes(3, flags, "11-01", 0));
    EXPECT_EQ(asked, (std::vector<int>{1, 4, 3}));

    asked.clear();
    MainCubeCreate::multiColor = true;
    EXPECT_TRUE(open.match->CheckEndForShapes(3, flags, "11-01", 3));
    EXPECT_EQ(asked, (std::vector<int>{3}));
}

TEST(EndCheck, BoardOfNoKnownSizeLeavesEveryFaceFree) {
    RulesBoard b;
    b.build(3);
    b.placeAll();
    b.builder->RefreshBools();
    EXPECT_TRUE(b.match->CheckEndForShapes(6, b.control->allCubeBools, "111111", 0));
    EXPECT_FALSE(b.match->CheckEndForShapes(6, b.control->allCubeBools, "1111111", 0));
    EXPECT_FALSE(b.match->CheckEndForShapes(0, b.control->allCubeBools, "1", 0));
    EXPECT_FALSE(b.match->CheckEndForShapes(-3, b.control->allCubeBools, "1", 0));
}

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
        b.scriptObject->addComponent<AnalyticsEventControl>();
        const char* sizeKey = c.colour ? "savedSizeColor" : "savedSize";
        engine::prefs().setInt(sizeKey, 99);
        b.offerNothing();
        for (size_t s = 0; s < c.offers.size(); ++s)
            b.offer(int(s), c.offers[s].first, c.offers[s].second);
        b.fillExcept(c.freeCells);
        b.endCheck();
        b.h.seconds(0.35);

        EXPECT_EQ(b.match->gameover, c.over);
        for (engine::Handle hidden : {b.match->topBar, b.match->powerups, b.match->button1,
                                      b.match->button2, b.match->button3})
            EXPECT_EQ(hidden->activeSelf(), !c.over);
        const auto& events = AnalyticsEventControl::consumed.get();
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
    b.scriptObject->addComponent<AnalyticsEventControl>();
    b.offerNothing();
    b.pass();
    b.h.frames(1);
    b.pass();
    b.h.seconds(0.5);
    const auto& events = AnalyticsEventControl::consumed.get();
    EXPECT_EQ(std::count(events.begin(), events.end(), "level_gameover"), 1);
    EXPECT_TRUE(b.match->gameover);
}

TEST(EndCheck, KeyGEndsTheGameAtOnceWithoutAnEvent) {
    RulesBoard b;
    b.build(3);
    b.offer(0, "1");
    engine::prefs().setInt("savedSize", 3);
    b.h.key(engine::Key::G);
    EXPECT_TRUE(b.match->gameover);
    EXPECT_FALSE(b.match->topBar->activeSelf());
    EXPECT_FALSE(b.match->button3->activeSelf());
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 0);
    EXPECT_FALSE(AnalyticsEventControl::logEvent);
}

}  // namespace
}  // namespace rules_test
