// Pieces pressed out of the slots, dragged with the pointer and dropped onto the board.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/object.h"
#include "game/camera/camera_link.h"
#include "game/model/footprints.h"
#include "puzzle_fixture.h"

namespace {

using Placement = PuzzleFixture;

TEST_F(Placement, ANewNormalGameBuildsTwentySevenCellsOneAtATime) {
    startPlay(false);
    h.frames(3);
    EXPECT_FALSE(MainCubeCreate::gameStarted);
    EXPECT_TRUE(MainControl::waitForLeveling()) << "no press while the board is still being built";
    ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 5.0));
    EXPECT_EQ(builder().allCubes->size(), 27u);
    EXPECT_EQ(game::session().size(), 3);
    EXPECT_FALSE(MainControl::waitForLeveling());
    for (int k : {0, 13, 26}) {
        const glm::vec3 p = (*builder().allCubes)[static_cast<size_t>(k)]->transform().position();
        EXPECT_EQ(p, glm::vec3((k / 3) % 3, -(k / 9), k % 3)) << "cell " << k;
    }
}

// With the mouse or a finger: the same drag places the piece and leaves the camera alone.
class PlacementBy : public PuzzleFixture, public ::testing::WithParamInterface<play::Pointer> {};

TEST_P(PlacementBy, ADragOntoFreeCellsPlacesThePieceAndUsesTheSlot) {
    startGame();
    const auto moves = play::legalMoves();
    ASSERT_FALSE(moves.empty());
    const play::Move m = moves.front();
    play::setCamera(m.pitch, m.yaw);
    h.frames(1);
    const glm::vec3 eye = engine::Camera::main()->transform().position();
    ASSERT_TRUE(play::dragSlot(h, m.slot, m.cell, GetParam()));
    EXPECT_LT(glm::distance(engine::Camera::main()->transform().position(), eye), 1e-3f)
        << "dragging a piece turned the camera";
    for (int k : m.covers) {
        EXPECT_TRUE(cell(k).isOcuupied()) << "cell " << k;
        EXPECT_TRUE(cell(k).locked);
        EXPECT_FALSE(cell(k).drawingShown());
        EXPECT_EQ((*builder().allCubes)[static_cast<size_t>(k)]->childCount(), 1);
    }
    EXPECT_EQ(occupiedCount(), static_cast<int>(m.covers.size()));
    EXPECT_TRUE(slot(m.slot).didUsed());
    EXPECT_FALSE(slot(m.slot).currentObject());
    EXPECT_EQ(control().pieceInHand(), nullptr);
    EXPECT_FALSE(engine::logContains("OUTSIDE"));
}
// The piece holds its gesture only until the release: the next one on the board orbits.
TEST_P(PlacementBy, AfterTheDropTheNextDragOnTheBoardTurnsTheCamera) {
    startGame();
    const play::Move m = play::legalMoves().front();
    play::setCamera(m.pitch, m.yaw);
    h.frames(1);
    ASSERT_TRUE(play::dragSlot(h, m.slot, m.cell, GetParam()));
    h.frames(1);
    const float yaw = camera_link::holderAngles().y;
    auto& in = engine::input();
    const bool touch = GetParam() == play::Pointer::Touch;
    const glm::vec2 from{540, 1000};
    if (touch) {
        in.touchDown(0, from);
    } else {
        in.mouseMoveTo(from);
        in.mouseButton(0, true);
    }
    h.frames(1);
    for (int i = 1; i <= 10; ++i) {
        const glm::vec2 at = from + glm::vec2(30.0f * float(i), 0);
        touch ? in.touchMove(0, at) : in.mouseMoveTo(at);
        h.frames(1);
    }
    touch ? in.touchUp(0) : in.mouseButton(0, false);
    h.seconds(1.0);
    const float turned = std::fabs(camera_link::holderAngles().y - yaw);
    EXPECT_GT(std::min(turned, 360.0f - turned), 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Pointers, PlacementBy,
                         ::testing::Values(play::Pointer::Mouse, play::Pointer::Touch),
                         [](const auto& info) {
                             return info.param == play::Pointer::Touch ? "Touch" : "Mouse";
                         });

TEST_F(Placement, ReleaseOffTheBoardThrowsThePieceAwayAndOffersItAgain) {
    startGame();
    const glm::vec2 from = *play::slotPoint(1);
    h.pointerDown(from);
    ASSERT_NE(control().pieceInHand(), nullptr);
    h.pointerMove({60, 1700});  // the corner of the screen: the cast meets the backdrop
    h.frames(1);
    h.pointerUp();
    h.frames(1);
    EXPECT_EQ(control().pieceInHand(), nullptr);
    EXPECT_FALSE(slot(1).didUsed());
    EXPECT_EQ(occupiedCount(), 0);
    EXPECT_TRUE(engine::findWithTag("GameCube").empty()) << "no piece may be left in the scene";
}

TEST_F(Placement, OrientationRuleAndYawCorrections) {
    struct Case {
        float pitch, yaw;
        int face;
        glm::vec3 euler;
    } cases[] = {
        {300, 77, 6, {-90, 90, 0}}, {30, 200, 2, {0, 180, 0}},    {0, 0, 1, {0, 0, 0}},
        {10, 45, 4, {0, 90, 0}},    {10, 314, 3, {0, 270, 0}},    {10, 315, 1, {0, 0, 0}},
        {60, 0, 5, {90, 0, 0}},     {60, 135, 5, {90, 270, 0}},   {60, 225, 5, {90, 90, 0}},
        {90, 250, 5, {90, -90, 0}}, {270, 180, 6, {-90, 180, 0}},
    };
    for (const auto& c : cases) {
        const auto o = MainControl::OrientationFor(c.pitch, c.yaw);
        EXPECT_EQ(o.face, c.face) << c.pitch << "/" << c.yaw;
        EXPECT_EQ(o.euler, c.euler) << c.pitch << "/" << c.yaw;
    }
}

// A refused drop over a restored cube leaves the board as it was, so the drop that then
// completes a line clears it at once, and the refused cell keeps its one cube.
TEST_F(Placement, RefusedDropChangesNothingAndTheCompletingDropClears) {
    engine::prefs().setInt("savedSize", 3);
    engine::prefs().setInt("0", 1);
    engine::prefs().setInt("3", 1);
    startGame();
    play::setCamera(20, 10);
    h.frames(2);
    auto drop = [&](int cell) {
        slot(1).offerShape(0);
        EXPECT_TRUE(play::dragSlot(h, 1, cell)) << cell;
        h.frames(2);
    };
    ASSERT_EQ(occupiedCount(), 2);
    drop(0);  // onto its own cube: refused
    EXPECT_EQ(occupiedCount(), 2);
    EXPECT_TRUE(cell(0).isOcuupied());
    EXPECT_EQ((*builder().allCubes)[0]->childCount(), 1u);
    EXPECT_FALSE(slot(1).didUsed()) << "the refused shape is offered again";
    drop(6);  // completes the row 0, 3, 6
    EXPECT_EQ(occupiedCount(), 0);
    EXPECT_FLOAT_EQ(match().score(), 3.0f);
}

// The model works out footprints with its own copy of the engine's Euler convention (it may not
// include the engine): the two must never drift apart, or the end check would judge footprints
// no spawn leaves.
TEST(Footprints, TurnPiecesExactlyAsTheEngineDoes) {
    for (float x = -270; x <= 360; x += 45)
        for (float y = -90; y <= 450; y += 30)
            for (float z = 0; z <= 180; z += 90) {
                const glm::vec3 e(x, y, z);
                const glm::quat a = footprints::rotationOf(e), b = engine::quatFromEuler(e);
                EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-6f) << x << " " << y << " " << z;
                EXPECT_EQ(footprints::anglesOf(b), engine::eulerFromQuat(b))
                    << x << " " << y << " " << z;
            }
}

}  // namespace
