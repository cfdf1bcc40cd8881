// Whether the offered shapes still fit: the catalogue against whole boards, faces with room on
// one side only, and the slots the game goes on for.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "game/model/rules.h"
#include "game/model/shapes.h"

namespace model {
namespace {

constexpr int kSingle = 0;   // "1"
constexpr int kPair = 1;     // "11"
constexpr int kSquare = 18;  // "111-111-111"
constexpr int kBar4 = 11;    // "1111"

bool onNoOtherFace(int n, int face, glm::ivec3 p) {
    for (int f = 1; f <= 6; ++f)
        if (f != face && onFace(n, f, p)) return false;
    return true;
}

// A full board but for the cells `keepFree` picks.
template <class Pred>
Board fullBut(int n, Pred keepFree) {
    Board b(n);
    for (int k = 0; k < b.cellCount(); ++k)
        if (!keepFree(cellPosition(n, k))) b.place(k, 1);
    return b;
}

TEST(ShapeFits, RoomInTheMiddleOfOneFaceFitsThatFaceAlone) {
    for (int face = 1; face <= 6; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        // The 3 x 3 middle of the face on a board of 5: no other face shares a cell of it.
        const Board b = fullBut(
            5, [&](glm::ivec3 p) { return onFace(5, face, p) && onNoOtherFace(5, face, p); });
        ASSERT_EQ(b.occupiedCount(), 125 - 9);
        EXPECT_TRUE(shapeFits(b, kSquare, 0, false));
        EXPECT_FALSE(shapeFits(b, kBar4, 0, false));
        for (int colour = 1; colour <= 6; ++colour) {
            EXPECT_EQ(shapeFits(b, kSquare, colour, true), colour == face) << colour;
            EXPECT_EQ(shapeFits(b, kSingle, colour, true), colour == face) << colour;
            EXPECT_EQ(patternFits(b, "111-111-111", colour, true), colour == face) << colour;
        }
    }
}

TEST(ShapeFits, CellsInsideTheBoardNeverCount) {
    for (int n = kMinSize; n <= kMaxSize; ++n) {
        SCOPED_TRACE(n);
        const Board b = fullBut(n, [&](glm::ivec3 p) {
            for (int f = 1; f <= 6; ++f)
                if (onFace(n, f, p)) return false;
            return true;
        });
        EXPECT_EQ(b.occupiedCount(), n * n * n - (n - 2) * (n - 2) * (n - 2));
        for (int shape = 0; shape < shapes::kCount; ++shape) {
            EXPECT_FALSE(shapeFits(b, shape, 0, false)) << shape;
            for (int colour = 1; colour <= 6; ++colour)
                EXPECT_FALSE(shapeFits(b, shape, colour, true)) << shape << " colour " << colour;
        }
        EXPECT_FALSE(patternFits(b, "1", 0, false));
    }
}

// Every shape a board deals must fit it while it is empty, on every face; otherwise a new game
// could end before its first drop.
TEST(ShapeFits, EveryShapeOfThePoolFitsEveryFaceOfAnEmptyBoard) {
    for (int n = kMinSize; n <= kMaxSize; ++n) {
        SCOPED_TRACE(n);
        const Board empty(n);
        Board full(n);
        for (int k = 0; k < full.cellCount(); ++k) full.place(k, 1);
        ASSERT_FALSE(shapes::poolFor(n).empty());
        for (int shape : shapes::poolFor(n)) {
            EXPECT_TRUE(shapeFits(empty, shape, 0, false)) << shape;
            for (int face = 1; face <= 6; ++face)
                EXPECT_TRUE(shapeFits(empty, shape, face, true)) << shape << " face " << face;
            EXPECT_FALSE(shapeFits(full, shape, 0, false)) << shape;
        }
    }
    // The five-long shapes are why they are kept out of the smaller pools.
    for (int shape = 22; shape <= 28; ++shape) EXPECT_FALSE(shapeFits(Board(4), shape, 0, false));
}

TEST(ShapeFits, NoSuchShapeOrColourFitsNothing) {
    const Board empty(4);
    for (int shape : {-1, shapes::kCount, 1000}) {
        EXPECT_FALSE(shapeFits(empty, shape, 0, false)) << shape;
        EXPECT_FALSE(shapeFits(empty, shape, 1, true)) << shape;
    }
    for (int colour : {0, 7, -1}) {
        EXPECT_FALSE(shapeFits(empty, kSingle, colour, true)) << colour;
        EXPECT_FALSE(patternFits(empty, "1", colour, true)) << colour;
    }
}

// The end check reads the catalogue's made-once placements; a pattern read afresh must agree.
TEST(ShapeFits, CatalogueAndPatternAgreeOnRandomBoards) {
    std::mt19937 random(1234);
    for (int n = kMinSize; n <= kMaxSize; ++n)
        for (int round = 0; round < 12; ++round) {
            // Boards from nearly empty to nearly full.
            std::bernoulli_distribution taken(0.35 + 0.05 * round);
            Board b(n);
            for (int k = 0; k < b.cellCount(); ++k)
                if (taken(random)) b.place(k, 1);
            for (int shape = 0; shape < shapes::kCount; ++shape) {
                const std::string& pattern = shapes::patterns()[static_cast<size_t>(shape)];
                ASSERT_EQ(shapeFits(b, shape, 0, false), patternFits(b, pattern, 0, false))
                    << "size " << n << " round " << round << " shape " << shape;
                for (int colour = 1; colour <= 6; ++colour)
                    ASSERT_EQ(shapeFits(b, shape, colour, true),
                              patternFits(b, pattern, colour, true))
                        << "size " << n << " round " << round << " shape " << shape << " colour "
                        << colour;
            }
        }
}

TEST(AnyOfferFits, OnlyUnusedOffersKeepTheGameGoing) {
    // One free cell, a corner of face 1 (and of faces 4 and 5).
    const struct {
        const char* what;
        Mode mode;
        std::array<Offer, 3> offers;
        bool fits;
    } cases[] = {
        {"nothing offered", Mode::Normal, {}, false},
        {"the fitting shape is used",
         Mode::Normal,
         {{{kSingle, 1, true}, {kPair, 1, false}, {}}},
         false},
        {"the last slot fits",
         Mode::Normal,
         {{{kPair, 1, false}, {kSquare, 1, false}, {kSingle, 2, false}}},
         true},
        {"used slots beside a fitting one",
         Mode::Normal,
         {{{kSingle, 1, true}, {kSingle, 1, false}, {kSingle, 1, true}}},
         true},
        {"too big",
         Mode::Normal,
         {{{kPair, 1, false}, {kBar4, 1, false}, {kSquare, 1, false}}},
         false},
        {"colour of a face without room",
         Mode::Colour,
         {{{kSingle, 2, false}, {kSingle, 3, false}, {kSingle, 6, false}}},
         false},
        {"colour of a face with room",
         Mode::Colour,
         {{{kSingle, 2, false}, {kSingle, 5, false}, {kPair, 1, false}}},
         true},
        {"no such shape", Mode::Normal, {{{shapes::kCount, 1, false}, {-1, 1, false}, {}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.mode = c.mode;
        s.board = fullBut(5, [](glm::ivec3 p) { return p == glm::ivec3{0, 0, 0}; });
        s.offers = c.offers;
        EXPECT_EQ(anyOfferFits(s), c.fits);
    }
    Session noBoard;
    noBoard.offers[0] = {kSingle, 1, false};
    EXPECT_FALSE(anyOfferFits(noBoard));
}

}  // namespace
}  // namespace model
