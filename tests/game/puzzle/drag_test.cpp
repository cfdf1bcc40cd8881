// A piece carried by the mouse sits under it and forgives a near miss; a finger carries it
// above; keys, mouse and finger dropping one piece on one spot leave the same game.
#include <algorithm>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/camera.h"
#include "engine/pointer.h"
#include "engine/random.h"
#include "game/model/snap.h"
#include "puzzle_fixture.h"

namespace {

using Drag = PuzzleFixture;

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The screen point over `world` moved onto the outer surface of `face`.
glm::vec2 onSurface(glm::vec3 world, int face) {
    const int n = game::session().size();
    const glm::vec3 along = glm::abs(glm::vec3(model::faceNormal(face)));
    const glm::vec3 p = world * (glm::vec3(1.0f) - along) + along * model::faceSurface(n, face);
    const glm::vec3 s = engine::Camera::main()->worldToScreenPoint(p);
    return {s.x, s.y};
}

// The board a drop onto these cells leaves once its lines are cleared, by the rules alone.
model::Board boardAfter(const std::vector<int>& cells, int colour, int face) {
    model::Session s = game::session();
    const int n = s.size();
    std::vector<glm::ivec3> at;
    for (int k : cells) at.push_back(model::cellPosition(n, k));
    model::EventQueue ignored;
    const model::Drop d = model::checkDrop(s, at, colour, face);
    model::place(s, d, colour, ignored);
    model::clearingPass(s, ignored);
    return s.board;
}

TEST_F(Drag, AMouseAimedUpToHalfACellOffLandsOnTheNearestSpotWhereThePieceFits) {
    engine::random().setSeed(11);
    startGame();
    int bounced = 0;
    for (const float by : {1.0f / 3.0f, 0.51f}) {
        for (int dir = 0; dir < 4; ++dir) {
            SCOPED_TRACE("miss " + std::to_string(by) + ", direction " + std::to_string(dir));
            const auto moves = play::legalMoves();
            ASSERT_FALSE(moves.empty());
            const play::Move& m = moves[moves.size() / 2];
            play::setCamera(m.pitch, m.yaw);
            h.frames(2);
            // The two axes across the face, either way.
            const glm::ivec3 normal = glm::abs(model::faceNormal(m.face));
            const glm::ivec3 u = normal.x ? glm::ivec3(0, 1, 0) : glm::ivec3(1, 0, 0);
            const glm::ivec3 v = normal.z ? glm::ivec3(0, 1, 0) : glm::ivec3(0, 0, 1);
            const glm::ivec3 step = (dir & 1 ? -1 : 1) * (dir < 2 ? u : v);
            const int n = game::session().size();
            // Past half a cell the nearest spot is the next one over: it lands there if it fits.
            std::vector<int> expected = m.covers;
            if (by > 0.5f) {
                std::vector<glm::ivec3> shifted;
                for (int k : m.covers) shifted.push_back(model::cellPosition(n, k) + step);
                expected = model::checkDrop(game::session(), shifted, 0, m.face).cells;
            }
            const model::Board before = game::session().board;
            const model::Board after = expected.empty() ? before : boardAfter(expected, 0, m.face);

            h.pointerDown(*play::slotPoint(m.slot));
            ASSERT_NE(control().pieceInHand(), nullptr);
            const glm::vec3 spot = glm::vec3(model::cellPosition(n, m.cell)) + control().heldGrip();
            h.pointerMove(onSurface(spot + by * glm::vec3(step), m.face));
            h.frames(1);
            EXPECT_EQ(control().preview().valid(), !expected.empty());
            if (!expected.empty()) {
                EXPECT_EQ(sorted(control().preview().cells), sorted(expected))
                    << "the preview shows where it lands";
            }
            h.pointerUp();
            h.frames(1);
            EXPECT_EQ(game::session().board, after);
            if (expected.empty()) {
                EXPECT_FALSE(slot(m.slot).didUsed()) << "a refused piece is offered again";
                ++bounced;
            }
            h.seconds(0.5);
            ASSERT_TRUE(h.runUntil([&] { return !builder().busy(); }, 20.0));
        }
    }
    EXPECT_GT(bounced, 0) << "no miss past half a cell met a spot where the piece does not fit";
}

// The mouse holds the piece's middle; a finger holds it 80 pixels below its root's cell.
TEST_F(Drag, TheMouseHoldsThePieceUnderItAndAFingerBelowIt) {
    engine::random().setSeed(5);
    startGame();
    const auto moves = play::legalMoves();
    ASSERT_FALSE(moves.empty());
    const int n = game::session().size();
    for (size_t i = 0; i < moves.size(); i += std::max<size_t>(1, moves.size() / 6))
        for (const play::Pointer with : {play::Pointer::Mouse, play::Pointer::Touch}) {
            const play::Move& m = moves[i];
            const bool touch = with == play::Pointer::Touch;
            SCOPED_TRACE(std::string(touch ? "finger" : "mouse") + " over cell " +
                         std::to_string(m.cell));
            play::setCamera(m.pitch, m.yaw);
            h.frames(2);
            ASSERT_TRUE(play::holdSlot([&] { h.frames(1); }, m.slot, m.cell, with));
            engine::GameObject* piece = control().pieceInHand();
            ASSERT_NE(piece, nullptr);
            const glm::vec3 cellAt(model::cellPosition(n, m.cell));
            EXPECT_EQ(piece->transform().position(), cellAt) << "the root stands on the cell";
            const engine::Gesture& g = engine::pointer().slot(0);
            EXPECT_EQ(g.touch, touch);
            if (touch) {
                EXPECT_GT(onSurface(cellAt, m.face).y - g.position.y, 60.0f)
                    << "the piece rides above the finger";
            } else {
                EXPECT_EQ(control().heldGrip(), m.grip) << "the page's next drop aims by m.grip";
                const glm::vec2 middle = onSurface(cellAt + control().heldGrip(), m.face);
                EXPECT_LT(glm::distance(middle, g.position), 2.0f)
                    << "the piece sits under the mouse";
            }
            // Let go far off the board: the piece goes back for the next hand.
            if (touch)
                engine::input().touchMove(0, {60, 1700});
            else
                engine::input().mouseMoveTo({60, 1700});
            h.frames(1);
            play::releaseHeld([&] { h.frames(1); }, with);
            h.frames(1);
            EXPECT_FALSE(slot(m.slot).didUsed());
            EXPECT_EQ(control().pieceInHand(), nullptr);
        }
}

enum class Hand { Keys, Mouse, Finger };
class DropBy : public PuzzleFixture, public ::testing::WithParamInterface<Hand> {};

// The same seed, the same piece, the same spot: the game that follows is the same.
TEST_P(DropBy, KeysMouseAndFingerLeaveTheSameBoardAndTheSameEmptySlot) {
    engine::random().setSeed(3);
    startGame();
    // The spot a key pick starts on: the face's first cell where the piece fits.
    const int s = 2;
    const auto moves = play::legalMoves();
    const auto m = std::find_if(moves.begin(), moves.end(),
                                [&](const play::Move& x) { return x.slot == s && x.face == 1; });
    ASSERT_NE(m, moves.end());
    play::setCamera(m->pitch, m->yaw);
    h.frames(2);
    const model::Board after = boardAfter(m->covers, 0, 1);
    const std::array<model::Offer, 3> offers = game::session().offers;
    switch (GetParam()) {
        case Hand::Keys:
            h.key(engine::Key::Alpha2);
            ASSERT_EQ(sorted(control().preview().cells), sorted(m->covers));
            h.key(engine::Key::Return);
            break;
        case Hand::Mouse:
            ASSERT_TRUE(play::dragSlot(h, s, m->cell, play::Pointer::Mouse));
            break;
        case Hand::Finger:
            ASSERT_TRUE(play::dragSlot(h, s, m->cell, play::Pointer::Touch));
            break;
    }
    h.frames(2);
    EXPECT_EQ(game::session().board, after);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(slot(i).didUsed(), i == s) << "slot " << i;
        EXPECT_EQ(game::session().offers[size_t(i - 1)].shape, offers[size_t(i - 1)].shape);
    }
    EXPECT_FALSE(slot(s).currentObject());
    EXPECT_EQ(control().pieceInHand(), nullptr);
}

std::string handName(const ::testing::TestParamInfo<Hand>& info) {
    return info.param == Hand::Keys ? "Keys" : info.param == Hand::Mouse ? "Mouse" : "Finger";
}
INSTANTIATE_TEST_SUITE_P(Hands, DropBy, ::testing::Values(Hand::Keys, Hand::Mouse, Hand::Finger),
                         handName);

}  // namespace
