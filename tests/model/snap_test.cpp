// The forgiving snap: a drop aimed within half a cell of a spot where the shape fits lands
// there; a farther miss, or an aim as near to two fitting spots, is refused.
#include "game/model/snap.h"

#include <gtest/gtest.h>

#include <glm/common.hpp>
#include <string>
#include <vector>

namespace {

model::Session sessionOf(int n, std::vector<int> taken, model::Mode mode = model::Mode::Normal) {
    model::Session s;
    s.mode = mode;
    s.board = model::Board(n);
    for (int k : taken) s.board.place(k, mode == model::Mode::Colour ? 1 : 0);
    return s;
}

using Offsets = std::vector<glm::ivec3>;
const Offsets kBar3{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};           // three across, held at its middle
const Offsets kBar3Flipped{{0, 0, 0}, {-1, 0, 0}, {-2, 0, 0}};  // the same turned upside down
const Offsets kDomino{{0, 0, 0}, {1, 0, 0}};
const Offsets kSquare{{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {1, -1, 0}};
const Offsets kOne{{0, 0, 0}};
const Offsets kTopBar{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};  // three along Z on the top face

glm::vec3 centreOf(const Offsets& o) {
    glm::vec3 lo(o[0]), hi(o[0]);
    for (const glm::ivec3 p : o) {
        lo = glm::min(lo, glm::vec3(p));
        hi = glm::max(hi, glm::vec3(p));
    }
    return (lo + hi) * 0.5f;
}

TEST(Snap, NearMissesLandOnTheNearestFitAndFartherOnesAreRefused) {
    // A 3-board whose top and bottom rows of the front face each hold a cube: a bar of three
    // fits the front face only in its middle row, cells 9, 12, 15.
    const model::Session s = sessionOf(3, {3, 21});
    const model::Session open3 = sessionOf(3, {});
    const model::Session rightTaken = sessionOf(3, {6});
    const model::Session colour = sessionOf(5, {}, model::Mode::Colour);
    using R = model::Refusal;
    struct Case {
        std::string what;
        const model::Session* session;
        const Offsets* offsets;
        int face;
        int colour;
        glm::ivec3 spotRoot;  // the root whose spot the aim misses
        glm::vec3 miss;       // in cells, across the face
        R refusal;
        std::vector<int> cells;  // where it lands
    };
    // clang-format off
    std::vector<Case> cases = {
        {"turned over, the bar's root is its right end",
            &s, &kBar3Flipped, 1, 0, {2, -1, 0}, {-1.0f / 3, 1.0f / 3, 0}, R::None, {15, 12, 9}},
        {"a corner cell aimed at towards its corner",
            &open3, &kOne, 1, 0, {0, 0, 0}, {-0.49f, 0.49f, 0}, R::None, {0}},
        {"past the board's corner",
            &open3, &kOne, 1, 0, {0, 0, 0}, {-0.51f, 0.2f, 0}, R::Outside, {}},
        {"a square held at its middle, a third off towards the edge",
            &open3, &kSquare, 1, 0, {1, -1, 0}, {1.0f / 3, -1.0f / 3, 0}, R::None, {12, 15, 21, 24}},
        {"a square half a cell past the edge",
            &open3, &kSquare, 1, 0, {1, -1, 0}, {0.51f, 0, 0}, R::Outside, {}},
        {"between two places where a domino fits",
            &open3, &kDomino, 1, 0, {0, 0, 0}, {0.5f, 0, 0}, R::Ambiguous, {}},
        {"on the border, but only one side fits",
            &rightTaken, &kDomino, 1, 0, {0, 0, 0}, {0.5f, 0, 0}, R::None, {0, 3}},
        {"the top face reads X and Z",
            &open3, &kTopBar, 5, 0, {2, 0, 0}, {0.3f, 0, -0.4f}, R::None, {6, 7, 8}},
        {"colour: its own face",
            &colour, &kOne, 2, 2, {4, 0, 4}, {1.0f / 3, 0, 0}, R::None, {24}},
        {"colour: never another face's, however near",
            &colour, &kOne, 1, 2, {4, 0, 0}, {0, 0, 0}, R::WrongColour, {}},
    };
    // clang-format on
    for (const glm::vec3 d :
         {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)})
        for (const float by : {0.0f, 1.0f / 3.0f, 0.49f, 0.51f}) {
            const bool lands = by < 0.5f;
            // Across, the bar would hang off the board; up or down, it would meet a cube.
            const R beyond = d.x != 0 ? R::Outside : R::Occupied;
            cases.push_back({"bar missed by " + std::to_string(by) + " along (" +
                                 std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + ")",
                             &s, &kBar3, 1, 0, glm::ivec3(0, -1, 0), d * by,
                             lands ? R::None : beyond,
                             lands ? std::vector<int>{9, 12, 15} : std::vector<int>{}});
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = c.session->size();
        const glm::vec3 along = glm::abs(glm::vec3(model::faceNormal(c.face)));
        const glm::vec3 grip = centreOf(*c.offsets);
        // On the face's outer surface: only the coordinate along its normal is the surface's.
        const glm::vec3 across = (glm::vec3(c.spotRoot) + grip + c.miss) * (glm::vec3(1) - along);
        const glm::vec3 aim = across + along * model::faceSurface(n, c.face);
        const model::Snap snap =
            model::snapDrop(*c.session, *c.offsets, aim, grip, c.colour, c.face);
        EXPECT_EQ(snap.drop.refusal, c.refusal);
        EXPECT_EQ(snap.drop.cells, c.cells);
        if (c.refusal == R::None) {
            EXPECT_EQ(snap.root, c.spotRoot);
            EXPECT_TRUE(snap.overBoard);
        }
    }
}

TEST(Snap, FaceSurfacesLieHalfACellOutsideTheirLayer) {
    const struct {
        int face;
        float surface;
    } cases[] = {{1, -0.5f}, {2, 3.5f}, {3, 3.5f}, {4, -0.5f}, {5, 0.5f}, {6, -3.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(model::faceSurface(4, c.face), c.surface) << c.face;
}

// A refusal over the board is shown and logged; a piece let go of far from it only goes back.
TEST(Snap, OverTheBoardMeansTheAimOverTheFaceOrACubeOnTheBoard) {
    const model::Session s = sessionOf(3, {});
    const Offsets corner{{1, 0, 0}, {0, -1, 0}, {1, -1, 0}};  // "01-11": no cube at its root
    const struct {
        const char* what;
        const Offsets* offsets;
        glm::vec3 aim, grip;
        bool over;
    } cases[] = {
        {"far off", &kBar3, {9, 7, -0.5f}, {1, 0, 0}, false},
        {"off the face, one cube still on it", &kBar3, {3.2f, -1, -0.5f}, {1, 0, 0}, true},
        {"over the face's corner, every cube off it",
         &corner,
         {2.4f, -2.4f, -0.5f},
         {0.5f, -0.5f, 0},
         true},
        {"just past the face, every cube off it",
         &corner,
         {2.6f, -2.4f, -0.5f},
         {0.5f, -0.5f, 0},
         false},
    };
    for (const auto& c : cases) {
        const model::Snap snap = model::snapDrop(s, *c.offsets, c.aim, c.grip, 0, 1);
        EXPECT_EQ(snap.drop.refusal, model::Refusal::Outside) << c.what;
        EXPECT_EQ(snap.overBoard, c.over) << c.what;
    }
}

}  // namespace
