// A piece picked, steered, dropped and put back without a pointer, and the comfort settings
// that move or still what the player sees.
#include <set>

#include "engine/store.h"
#include "engine/ui.h"
#include "game/camera/camera_link.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"
#include "puzzle_fixture.h"

namespace {

// Plays the puzzle by key presses and reads the result from the held piece, the slots, the board
// cells and the camera holder. A number key picks from a slot, an arrow pushes the piece, Return
// drops it where the preview stands, Escape puts it back, and D turns the view. The last three
// tests change a comfort setting and look for its effect on the layout, the camera glide or the
// text scale. Where the drop matters, the preview is read before Return, because afterwards no
// piece is in hand.
class KeyHand : public PuzzleFixture {
  protected:
    void key(engine::Key k) { h.key(k); }
};

TEST_F(KeyHand, EscapePutsThePieceBackWithoutOpeningTheQuitDialog) {
    startGame();
    key(engine::Key::Alpha1);
    ASSERT_NE(control().pieceInHand(), nullptr);
    EXPECT_TRUE(control().steeredByKeys());
    EXPECT_TRUE(control().preview().valid()) << "a fresh pick starts where the piece fits";
    // A real keyboard's Escape is also the back key.
    auto& in = engine::input();
    // Both keys go down ahead of the same frame, so the game meets them together. Putting the
    // piece back has to use up both, or Back would open the dialog in that same frame.
    in.key(engine::Key::Escape, true);
    in.key(engine::Key::Back, true);
    h.frames(1);
    in.key(engine::Key::Escape, false);
    in.key(engine::Key::Back, false);
    h.frames(1);
    EXPECT_EQ(control().pieceInHand(), nullptr);
    EXPECT_FALSE(slot(1).didUsed());
    EXPECT_FALSE(h.object("QUITMENU").activeSelf());
    // With nothing in hand the back key is the back key again.
    key(engine::Key::Back);
    EXPECT_TRUE(h.object("QUITMENU").activeSelf());
    // The dialog opened by Back is still up, so slot 2 must refuse the key although its piece is
    // unused.
    key(engine::Key::Alpha2);
    EXPECT_EQ(control().pieceInHand(), nullptr) << "a slot under a dialog was picked by key";
}

TEST_F(KeyHand, PickingAnotherSlotPutsTheFirstBackAndEnterDropsWhatThePreviewShows) {
    startGame();
    // A row of three: pushed along a 3-board it soon sticks out.
    game::session().offers[1] = {3, 1, false};
    h.frames(1);
    key(engine::Key::Alpha1);
    key(engine::Key::Alpha2);
    ASSERT_NE(control().pieceInHand(), nullptr);
    EXPECT_FALSE(slot(1).didUsed());
    // Pushed off where it fits, the preview refuses, and Enter puts the piece back.
    model::DropPreview p = control().preview();
    for (int i = 0; i < 6 && p.valid(); ++i) {
        key(engine::Key::RightArrow);
        p = control().preview();
    }
    ASSERT_FALSE(p.valid());
    key(engine::Key::Return);
    h.frames(2);
    EXPECT_EQ(control().pieceInHand(), nullptr);
    EXPECT_FALSE(slot(2).didUsed());
    EXPECT_EQ(occupiedCount(), 0);
    // Picked again it starts where it fits, and Enter drops just what the preview shows.
    key(engine::Key::Alpha2);
    p = control().preview();
    ASSERT_TRUE(p.valid());
    ASSERT_FALSE(p.cells.empty());
    key(engine::Key::Return);
    h.frames(2);
    EXPECT_EQ(control().pieceInHand(), nullptr);
    EXPECT_TRUE(slot(2).didUsed());
    // What the drop fills stays filled, but for the lines the preview says it clears.
    std::set<int> cleared;
    const int n = static_cast<int>(game::session().size());
    for (const model::Line& l : p.lines)
        for (int i = 0; i < n; ++i) cleared.insert(l.start + i * l.stride);
    for (int k : p.cells) EXPECT_EQ(cell(k).isOcuupied(), !cleared.count(k)) << "cell " << k;
}

TEST_F(KeyHand, ArrowsMoveThePieceWhileWasdTurnTheCube) {
    startGame();
    key(engine::Key::Alpha1);
    const float yaw = camera_link::holderAngles().y;
    const std::vector<int> before = control().preview().cells;
    key(engine::Key::RightArrow);
    // The frames give a wrongly started glide time to show, so the yaw can be compared exactly.
    h.frames(20);
    EXPECT_EQ(camera_link::holderAngles().y, yaw) << "an arrow turned the cube";
    EXPECT_NE(control().preview().cells, before) << "an arrow did not move the piece";
    for (int i = 0; i < 5; ++i) key(engine::Key::D);
    h.frames(20);
    EXPECT_NE(camera_link::holderAngles().y, yaw);
    EXPECT_NE(control().pieceInHand(), nullptr);
}

TEST_F(KeyHand, LeftHandedMirrorsTheSlotsAndTheTopBar) {
    startGame();
    // Read before the switch, since mirrored slot 1 must land exactly where slot 3 stood.
    const float right = play::slotPoint(3)->x;
    settings::setLeftHanded(true);
    applyComfort();
    EXPECT_GT(play::slotPoint(1)->x, play::slotPoint(3)->x);
    EXPECT_FLOAT_EQ(play::slotPoint(1)->x, right);
    EXPECT_GT(h.object("btnPause").transform().position().x, 0.0f);
    // Still played the same way.
    const auto moves = play::legalMoves();
    ASSERT_FALSE(moves.empty());
    // A legal move carries the view it was found from, and its cell is reached by pointer from
    // that view.
    play::setCamera(moves.front().pitch, moves.front().yaw);
    h.frames(2);
    ASSERT_TRUE(play::dragSlot(h, moves.front().slot, moves.front().cell));
    EXPECT_TRUE(slot(moves.front().slot).didUsed());
}

TEST_F(KeyHand, ReducedMotionStopsTheCameraGlide) {
    for (const bool reduced : {false, true}) {
        settings::setReducedMotion(reduced);
        startGame();
        h.frames(5);
        const float yaw = camera_link::holderAngles().y;
        key(engine::Key::D);
        // Read as soon as the press returns. With reduced motion the whole turn must be done by
        // now; without it the 30 frames that follow must still add to it.
        const float afterPress = camera_link::holderAngles().y;
        h.frames(30);
        const float settled = camera_link::holderAngles().y;
        EXPECT_NE(afterPress, yaw);
        if (reduced)
            EXPECT_FLOAT_EQ(settled, afterPress) << "the cube glided on";
        else
            EXPECT_NE(settled, afterPress) << "no glide without reduced motion";
        // Class-wide values are cleared before the reload, so the second round does not begin with
        // those of the first.
        engine::resetAllClassWide();
        h.engine.loadScene(names::kScene1);
        h.frames(1);
    }
}

TEST_F(KeyHand, TextSizeStepsRoundAndReachesTheRenderer) {
    const int sizes[] = {125, 150, 100};
    for (int want : sizes) {
        settings::setTextSize(settings::nextTextSize(settings::textSize()));
        applyComfort();
        EXPECT_EQ(settings::textSize(), want);
        EXPECT_FLOAT_EQ(engine::ui().textScale(), float(want) / 100.0f);
    }
    // A hand-edited store, read at the next load.
    engine::prefs().setInt(model::keyName(model::ProfileKey::TextSize), 175);
    game::loadProfile();
    EXPECT_EQ(settings::textSize(), 100) << "a size the menu never offers";
}

}  // namespace
