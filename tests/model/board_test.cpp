// The board as data: where each cell index lies, which cells make up each face, and what survives
// growth.
#include "game/model/board.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace model {
namespace {

// Checks the cell numbering of a cubic board against formulas written out here, then uses that
// numbering to test a Board's cubes, colours and growth. The first tests pin cellIndex,
// cellPosition, insideBoard, faceCell and onFace for each size from kMinSize to kMaxSize. The
// later ones fill boards by index and lean on those results, so a failure near the top can explain
// failures further down. Each test builds its own boards and shares no state with the others; str
// only words a position for failure messages.
std::string str(glm::ivec3 p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
           ")";
}

TEST(Board, CellIndexAndPositionAreOneFormulaBothWays) {
    for (int n = kMinSize; n <= kMaxSize; ++n) {
        SCOPED_TRACE(n);
        std::set<std::tuple<int, int, int>> seen;
        for (int k = 0; k < n * n * n; ++k) {
            const glm::ivec3 p = cellPosition(n, k);
            // Z changes fastest, X steps by n and the layer by n * n. On a 5-board, k = 58 gives x
            // = 11 % 5 = 1, y = -(58 / 25) = -2 and z = 58 % 5 = 3.
            EXPECT_EQ(p, glm::ivec3((k / n) % n, -(k / (n * n)), k % n)) << k;
            EXPECT_TRUE(insideBoard(n, p)) << k;
            EXPECT_EQ(cellIndex(n, p), k) << str(p);
            seen.insert({p.x, p.y, p.z});
        }
        EXPECT_EQ(static_cast<int>(seen.size()), n * n * n) << "two indices share a position";
    }
    // The far corner is the last index: the board hangs down from y = 0.
    EXPECT_EQ(cellIndex(4, {3, -3, 3}), 63);
    // Three coordinates of different magnitude, so that swapped axes show: 2 * 25 + 1 * 5 + 3 is
    // 58, while X and Z exchanged would give 66.
    EXPECT_EQ(cellIndex(5, {1, -2, 3}), 58);
}

TEST(Board, InsideBoardStopsAtEveryEdge) {
    for (int n = kMinSize; n <= kMaxSize; ++n) {
        SCOPED_TRACE(n);
        const int m = n - 1;
        EXPECT_TRUE(insideBoard(n, {0, 0, 0}));
        EXPECT_TRUE(insideBoard(n, {m, -m, m}));
        EXPECT_TRUE(insideBoard(n, {m, 0, 0}));
        EXPECT_TRUE(insideBoard(n, {0, -m, 0}));
        EXPECT_TRUE(insideBoard(n, {0, 0, m}));
        // The first six each step over one bound by a single cell. The seventh has the right
        // magnitude in Y but the wrong sign, and the last is out on all three axes.
        for (glm::ivec3 out : {glm::ivec3{-1, 0, 0}, glm::ivec3{n, 0, 0}, glm::ivec3{0, 1, 0},
                               glm::ivec3{0, -n, 0}, glm::ivec3{0, 0, -1}, glm::ivec3{0, 0, n},
                               glm::ivec3{m, n - 1, m}, glm::ivec3{n, -n, n}})
            EXPECT_FALSE(insideBoard(n, out)) << str(out);
    }
}

TEST(Board, FaceCellWalksExactlyTheCellsOfItsFace) {
    // Where row r, column c of each face lies: rows run down the layers on the sides and along X
    // on the top and bottom.
    struct FaceCase {
        int face;
        std::function<glm::ivec3(int n, int r, int c)> at;
    };
    // The faces come in opposite pairs: 1 and 2 at the two ends of Z, 3 and 4 at the far and near
    // ends of X, 5 and 6 at the top and bottom layers.
    const FaceCase faces[] = {
        {1,
         [](int, int r, int c) {
             return glm::ivec3{c, -r, 0};
         }},
        {2,
         [](int n, int r, int c) {
             return glm::ivec3{c, -r, n - 1};
         }},
        {3,
         [](int n, int r, int c) {
             return glm::ivec3{n - 1, -r, c};
         }},
        {4,
         [](int, int r, int c) {
             return glm::ivec3{0, -r, c};
         }},
        {5,
         [](int, int r, int c) {
             return glm::ivec3{r, 0, c};
         }},
        {6,
         [](int n, int r, int c) {
             return glm::ivec3{r, -(n - 1), c};
         }},
    };
    for (int n = kMinSize; n <= kMaxSize; ++n)
        for (const FaceCase& f : faces) {
            SCOPED_TRACE("size " + std::to_string(n) + " face " + std::to_string(f.face));
            // A set, so a walk that met a cell twice would come out smaller than n * n.
            std::set<int> walked;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    const int k = faceCell(f.face, n, r, c);
                    EXPECT_EQ(cellPosition(n, k), f.at(n, r, c)) << r << "," << c;
                    walked.insert(k);
                }
            // Built from onFace alone, without faceCell. Comparing the two sets catches a cell the
            // walk misses as well as one it wrongly takes in.
            std::set<int> onIt;
            for (int k = 0; k < n * n * n; ++k)
                if (onFace(n, f.face, cellPosition(n, k))) onIt.insert(k);
            EXPECT_EQ(walked, onIt);
            EXPECT_EQ(static_cast<int>(onIt.size()), n * n);
        }
    // The origin lies on faces 1, 4 and 5, so a false here can come only from the face number.
    for (int face : {0, 7, -1}) {
        EXPECT_EQ(faceCell(face, 4, 0, 0), -1) << face;
        EXPECT_FALSE(onFace(4, face, {0, 0, 0})) << face;
    }
}

TEST(Board, PlaceClearAndColour) {
    Board b(4);
    EXPECT_EQ(b.size(), 4);
    EXPECT_EQ(b.cellCount(), 64);
    b.place(5, 3);
    b.place(63, 6);
    b.place(0);
    b.place(10, 7);  // no such colour: the cube stands, colourless
    b.place(11, -1);
    EXPECT_EQ(b.occupiedCount(), 5);
    EXPECT_EQ(b.colour(5), 3);
    EXPECT_EQ(b.colour(63), 6);
    EXPECT_EQ(b.colour(0), 0);
    // Occupancy and colour are separate answers: colour 0 is given both for a colourless cube and
    // for a free cell, so it can't be used to tell whether a cube stands.
    EXPECT_TRUE(b.occupied(10));
    EXPECT_EQ(b.colour(10), 0);
    EXPECT_EQ(b.colour(11), 0);
    EXPECT_TRUE(b.occupied(cellPosition(4, 63)));

    b.clear(5);
    EXPECT_FALSE(b.occupied(5));
    EXPECT_EQ(b.colour(5), 0);
    // A cube placed again where a coloured one stood takes only its own colour.
    b.place(63);
    EXPECT_EQ(b.colour(63), 0);
    b.clear(5);  // clearing a free cell is harmless
    // Five cubes less the one cleared. The second place on 63 hit a standing cube and must not be
    // counted again, nor may the second clear of 5 be subtracted twice.
    EXPECT_EQ(b.occupiedCount(), 4);
}

TEST(Board, IndicesAndPositionsOffTheBoardAreSafe) {
    Board b(3);
    const Board empty = b;
    // 27 is the first index past a 3-board and 125 the first past a 5-board. 63, 64 and 124 would
    // be real cells on a bigger board, so the limit has to follow this board's own size.
    for (int k : {-1, -64, 27, 63, 64, 124, 125, 1000}) {
        b.place(k, 2);
        EXPECT_FALSE(b.occupied(k)) << k;
        EXPECT_EQ(b.colour(k), 0) << k;
        b.clear(k);
    }
    // Whole-board equality also notices a stray write that the single-cell queries above would not
    // report.
    EXPECT_EQ(b, empty);

    // A position off the board must not alias the in-board cell its index would name.
    b.place(9);  // (0, -1, 0)
    b.place(3);  // (1, 0, 0)
    b.place(1);  // (0, 0, 1)
    // Put through the index formula on a 3-board, {3, 0, 0} gives 9, {0, 0, 3} gives 3 and {-1, 0,
    // 4} gives -3 + 4 = 1, the very cells just filled. Each coordinate therefore has to be checked
    // before the index is formed.
    for (glm::ivec3 p : {glm::ivec3{3, 0, 0}, glm::ivec3{0, 0, 3}, glm::ivec3{-1, 0, 4},
                         glm::ivec3{0, 1, 0}, glm::ivec3{0, -3, 0}})
        EXPECT_FALSE(b.occupied(p)) << str(p);
}

TEST(Board, CellsAcrossTheWordBoundaryAreKeptApart) {
    Board b(5);
    // Neighbours get different colours, for instance 4 for cell 63 and 5 for cell 64, so a colour
    // read from the wrong side of the boundary shows.
    for (int k : {0, 62, 63, 64, 65, 124}) b.place(k, 1 + k % 6);
    std::vector<int> order;
    // forEach is expected to go in ascending index order, across the boundary too.
    b.cells().forEach([&](int k) { order.push_back(k); });
    EXPECT_EQ(order, (std::vector<int>{0, 62, 63, 64, 65, 124}));
    b.clear(63);
    EXPECT_TRUE(b.occupied(64));
    EXPECT_TRUE(b.occupied(62));
    EXPECT_FALSE(b.occupied(63));
    EXPECT_EQ(b.colour(64), 1 + 64 % 6);
    EXPECT_EQ(b.occupiedCount(), 5);
}

TEST(Board, GrowingKeepsEveryCubeAndItsColourWhereItStood) {
    struct Growth {
        int from, to;
    };
    for (Growth g : {Growth{3, 4}, Growth{4, 5}, Growth{3, 5}}) {
        SCOPED_TRACE(std::to_string(g.from) + " -> " + std::to_string(g.to));
        const int m = g.from - 1;
        // Every corner, and the middle of the far edges, where a wrong stride shows first.
        std::vector<glm::ivec3> at;
        for (int x : {0, m})
            for (int y : {0, -m})
                for (int z : {0, m}) at.push_back({x, y, z});
        at.push_back({m, -m, 1});
        at.push_back({1, -m, m});
        at.push_back({m, -1, m});
        Board small(g.from);
        for (size_t i = 0; i < at.size(); ++i)
            small.place(cellIndex(g.from, at[i]), static_cast<int>(i % 6) + 1);

        // A cube keeps its position, not its index: the corner (2, -2, 2) is cell 26 on a 3-board
        // and cell 42 on a 4-board. Copying cells index by index would scatter them.
        const Board big = small.grownTo(g.to);
        EXPECT_EQ(big.size(), g.to);
        // The listed positions are all distinct, so equal counts mean that growth neither lost a
        // cube nor added one.
        EXPECT_EQ(big.occupiedCount(), small.occupiedCount());
        for (size_t i = 0; i < at.size(); ++i) {
            const int k = cellIndex(g.to, at[i]);
            EXPECT_TRUE(big.occupied(at[i])) << str(at[i]);
            EXPECT_EQ(big.colour(k), static_cast<int>(i % 6) + 1) << str(at[i]);
        }
    }
}

TEST(Board, GrowingNeverShrinks) {
    Board b(4);
    b.place(cellIndex(4, {3, -3, 3}), 2);
    // The cube stands in the far corner, the first place a smaller board would lose. Asking for
    // the same or a smaller size gives back an equal board, and asking for too much stops at
    // kMaxSize.
    EXPECT_EQ(b.grownTo(4), b);
    EXPECT_EQ(b.grownTo(3), b);
    EXPECT_EQ(b.grownTo(9).size(), kMaxSize);
    EXPECT_EQ(b.grown().size(), 5);
    EXPECT_TRUE(b.grown().occupied(glm::ivec3{3, -3, 3}));
    EXPECT_EQ(b.grown().grown().size(), 5) << "a 5-board grows no more";
}

TEST(Board, SizeZeroHasNoCells) {
    // The default board and a negative size both come out as size 0, where even index 0 is off the
    // board and placing there changes nothing.
    for (Board b : {Board(), Board(0), Board(-3)}) {
        EXPECT_EQ(b.size(), 0);
        EXPECT_EQ(b.cellCount(), 0);
        b.place(0, 1);
        EXPECT_FALSE(b.occupied(0));
        EXPECT_FALSE(b.occupied(glm::ivec3{0, 0, 0}));
        EXPECT_EQ(b.occupiedCount(), 0);
        EXPECT_TRUE(b.cells().empty());
    }
    EXPECT_EQ(Board(8).size(), kMaxSize);
}

}  // namespace
}  // namespace model
