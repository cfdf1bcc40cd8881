// The clearing pass: which lines are full, the colour rule, what clearing a cell leaves behind,
// and the end check every pass schedules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/rules/rules_board.h"

namespace rules_test {
namespace {

// Every line of a board along one axis, built from world coordinates: the N cells that differ
// in that coordinate only.
std::vector<std::vector<int>> linesAlong(int size, char axis) {
    std::vector<std::vector<int>> lines;
    for (int a = 0; a < size; ++a)
        for (int b = 0; b < size; ++b) {
            std::vector<int> line;
            for (int t = 0; t < size; ++t) {
                if (axis == 'z') line.push_back(cellIndex(size, a, -b, t));
                if (axis == 'x') line.push_back(cellIndex(size, t, -b, a));
                if (axis == 'y') line.push_back(cellIndex(size, a, -t, b));
            }
            lines.push_back(line);
        }
    return lines;
}

std::vector<glm::vec3> positionsOf(int size, const std::vector<int>& cells) {
    std::vector<glm::vec3> out;
    for (int k : cells) out.push_back(cellPosition(size, k));
    return out;
}

TEST(LineClearing, EachLineOfEveryFamilyClearsAloneAndScoresOnce) {
    for (int size : {3, 4, 5}) {
        SCOPED_TRACE("size " + std::to_string(size));
        RulesBoard b;
        b.build(size);
        b.offer(0, "1");
        for (char axis : {'z', 'y', 'x'}) {
            for (const auto& line : linesAlong(size, axis)) {
                SCOPED_TRACE(std::string("along ") + axis + " from cell " +
                             std::to_string(line[0]));
                // The size stays put: at 4 every 16 lines would raise the level.
                b.session().successCounter = 0;
                // One cell short of full: nothing happens.
                for (size_t i = 0; i + 1 < line.size(); ++i) b.place(line[i]);
                const float before = b.match->score();
                b.pass();
                EXPECT_EQ(b.match->score(), before);
                EXPECT_TRUE(b.copies().empty());

                b.place(line.back());
                b.pass();
                EXPECT_EQ(b.match->score(), before + float(size));
                EXPECT_EQ(b.copies(), positionsOf(size, line));
                for (int k = 0; k < size * size * size; ++k)
                    ASSERT_FALSE(b.session().board.occupied(k)) << "cell " << k;
                b.h.frames(1);
                for (int k : line) EXPECT_EQ(b.cell(k).childCount(), 0) << "cell " << k;
                b.clearCopies();
            }
        }
    }
}

TEST(LineClearing, FullLayerClearsSixLinesFamilyByFamilyAndCopiesEveryCellTwice) {
    const struct {
        const char* what;
        std::vector<int> layer;
        std::vector<int> copyOrder;  // cells of the lines as they are cleared
    } cases[] = {
        // Lines along Z (starts 0, 3, 6), then along X (starts 0, 1, 2).
        {"top layer",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 3, 6, 1, 4, 7, 2, 5, 8}},
        // Vertical lines (starts 0, 3, 6), then along X (starts 0, 9, 18).
        {"front face Z = 0",
         {0, 3, 6, 9, 12, 15, 18, 21, 24},
         {0, 9, 18, 3, 12, 21, 6, 15, 24, 0, 3, 6, 9, 12, 15, 18, 21, 24}},
        // Along Z (starts 0, 9, 18), then vertical (starts 0, 1, 2).
        {"side face X = 0",
         {0, 1, 2, 9, 10, 11, 18, 19, 20},
         {0, 1, 2, 9, 10, 11, 18, 19, 20, 0, 9, 18, 1, 10, 19, 2, 11, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RulesBoard b;
        b.build(3);
        for (int k : c.layer) b.place(k);
        b.pass();

        EXPECT_EQ(b.match->score(), 18.0f);
        EXPECT_EQ(b.copies(), positionsOf(3, c.copyOrder));
        for (int k : c.layer) {
            EXPECT_FALSE(b.cellState(k).isOcuupied());
            EXPECT_FALSE(b.cellState(k).locked);
            EXPECT_TRUE(b.cellState(k).drawingShown());
        }
        b.h.frames(1);
        for (int k : c.layer) EXPECT_EQ(b.cell(k).childCount(), 0);
    }
}

TEST(LineClearing, FullBoardClearsAllTwentySevenLinesAtTheLevelOfTheirMoment) {
    struct Case {
        const char* what;
        int needed;
        float score;
        int sizeAfter;
    };
    const Case cases[] = {
        {"no level-up", 1000, 27 * 3.0f, 3},
        // 8 lines at 3 points, 16 at 4, then 3 at 5: both level-ups inside one pass.
        {"two level-ups in the pass", 8, 8 * 3.0f + 16 * 4.0f + 3 * 5.0f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesBoard b;
        b.build(3);
        b.session().neededLineForNextLevel = c.needed;
        b.placeAll();
        b.pass();
        EXPECT_EQ(b.match->score(), c.score);
        EXPECT_EQ(b.session().size(), c.sizeAfter);
        EXPECT_EQ(b.copies().size(), 27u * 3u);
    }
}

TEST(LineClearing, ColourModeClearsOnlyLinesOfOneColour) {
    struct Case {
        const char* what;
        bool colourMode;
        std::vector<int> colours;  // 0: a cube of no colour
        bool clears;
    };
    const Case cases[] = {
        {"one colour", true, {3, 3, 3, 3, 3}, true},
        {"last differs", true, {1, 1, 1, 1, 2}, false},
        {"first differs", true, {2, 1, 1, 1, 1}, false},
        {"a cell without its cube", true, {4, 4, 0, 4, 4}, false},
        {"no cell has its cube", true, {0, 0, 0, 0, 0}, false},
        {"normal mode ignores colours", false, {1, 2, 3, 4, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesBoard b;
        b.build(5, c.colourMode);
        for (int k = 0; k < 5; ++k) {
            b.place(k, c.colours[size_t(k)]);
        }
        b.pass();
        EXPECT_EQ(c.colourMode ? b.match->scoreRubic() : b.match->score(), c.clears ? 5.0f : 0.0f);
        EXPECT_EQ(b.copies().size(), c.clears ? 5u : 0u);
        EXPECT_EQ(b.session().board.occupied(0), !c.clears);
    }
}

TEST(LineClearing, VanishingCopyIsAFreeShrinkingPictureOfTheCube) {
    RulesBoard b;
    b.build(3);
    b.offer(0, "1");
    for (int k : {0, 1}) b.place(k);
    engine::GameObject& unit = b.place(2, 4);
    unit.transform().setEulerAngles({0, 90, 0});
    b.pass();

    engine::GameObject* copy = nullptr;
    for (engine::GameObject* o : b.h.engine.roots())
        if (auto* gc = o->getComponent<GameCube>(); gc && gc->thisIsFakeShowCube)
            if (o->transform().position() == cellPosition(3, 2)) copy = o;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_FALSE(copy->destroyPending());
    EXPECT_TRUE(copy->getComponent<GameCube>()->enabled());
    EXPECT_EQ(copy->getComponent<GameCube>()->colorNumber, 4);
    EXPECT_NEAR(std::abs(glm::dot(copy->transform().rotation(), unit.transform().rotation())), 1.0f,
                1e-5f);
    EXPECT_TRUE(unit.destroyPending());

    const engine::Handle copyHandle = copy->handle();
    b.h.seconds(1.0);
    EXPECT_FALSE(copyHandle) << "the copy shrinks away";
}

TEST(LineClearing, CellsAboutToGrowDoNotAdoptTheVanishingCopies) {
    RulesBoard b;
    b.build(3);
    b.offer(0, "1");
    b.session().neededLineForNextLevel = 1;  // this line raises the level
    for (int k : {0, 1, 2}) b.place(k);
    b.pass();
    ASSERT_EQ(b.session().size(), 4);
    b.h.frames(2);  // contacts with the new copies begin in the next physics step
    for (int k : {0, 1, 2}) EXPECT_EQ(b.cell(k).childCount(), 0) << "cell " << k;
}

TEST(LineClearing, EveryPassSchedulesTheEndCheckAfterThreeTenths) {
    // With nothing on offer the check ends the game, which shows that it ran.
    RulesBoard b;
    b.build(3);
    b.offerNothing();
    b.place(0);
    b.pass();
    EXPECT_EQ(b.match->score(), 0.0f);
    b.h.seconds(0.25);
    EXPECT_FALSE(b.match->gameover());
    b.h.seconds(0.1);
    EXPECT_TRUE(b.match->gameover());
}

TEST(LineClearing, EndCheckSeesTheCellsThePassFreed) {
    RulesBoard b;
    b.build(3);
    for (int k : {0, 1, 2, 4}) b.place(k);
    b.pass();
    const model::Board& board = b.session().board;
    EXPECT_FALSE(board.occupied(0) || board.occupied(1) || board.occupied(2));
    EXPECT_TRUE(board.occupied(4));
}

TEST(LineClearing, GoneCellsAreSkippedWhenTheClearIsShown) {
    RulesBoard b;
    b.build(3);
    b.session().neededLineForNextLevel = 1000;
    b.placeAll();
    engine::destroy(b.cell(4));
    b.h.frames(1);
    // The model decides a line is full; the gone cell has no cube to copy.
    b.pass();
    EXPECT_EQ(b.match->score(), 27 * 3.0f);
    EXPECT_EQ(b.copies().size(), 26u * 3u);
}

}  // namespace
}  // namespace rules_test
