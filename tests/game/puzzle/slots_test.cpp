// The three shape slots: pools per size, presses, refills and throw-aways.
#include <functional>
#include <set>
#include <vector>

#include "engine/log.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/camera/camera_link.h"
#include "game/meta/main_singleton.h"
#include "game/meta/powerups.h"
#include "game/pieces/shape_control.h"
#include "puzzle_fixture.h"

namespace {

using Slots = PuzzleFixture;

TEST_F(Slots, PoolsFollowTheBoardSize) {
    startGame();
    struct Case {
        int size;
        std::set<int> allowed;
    } cases[] = {
        {3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {4, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
             13, 14, 15, 16, 17, 18, 19, 20, 21, 29, 30, 31, 32}},
    };
    for (const auto& c : cases) {
        game::session().board = model::Board(c.size);
        std::set<int> seen;
        for (int i = 0; i < 600; ++i) {
            slot(1).RefreshObjects();
            seen.insert(slot(1).currentSelected());
            ASSERT_GE(slot(1).randomColorId(), 1);
            ASSERT_LE(slot(1).randomColorId(), 6);
        }
        EXPECT_EQ(seen, c.allowed) << "size " << c.size;
    }
    game::session().board = model::Board(5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        slot(2).RefreshObjects();
        seen.insert(slot(2).currentSelected());
    }
    EXPECT_EQ(seen.size(), 33u);
    // The slot's pattern is the catalogue's for the shape on offer.
    EXPECT_EQ(slot(2).shapeOfCurrent(),
              h.component<ShapeControl>(names::kScript)
                  .shapes[static_cast<size_t>(slot(2).currentSelected())]);
}

TEST_F(Slots, PlacingTheThirdPieceRefillsAllThreeInOneRelease) {
    startGame();
    for (int s : {1, 2}) {
        slot(s).setUsed(true);
    }
    slot(3).offerShape(0);  // a single cube
    play::setCamera(20, 10);
    h.frames(2);
    ASSERT_TRUE(play::dragSlot(h, 3, 3));
    EXPECT_TRUE(engine::logContains("REFRESHING BUTTONS"));
    for (int s : {1, 2, 3}) {
        EXPECT_FALSE(slot(s).didUsed()) << s;
        EXPECT_TRUE(slot(s).currentObject()) << s;
    }
    h.frames(1);  // the line check of the drop sees the new cube
    EXPECT_TRUE(game::session().board.occupied(3));
}

TEST_F(Slots, AUsedSlotSpawnsNothingAndPressesWaitForTheBoard) {
    startPlay(false);
    h.frames(2);
    // While the first board is still going up, no press is taken.
    h.pointerDown(*play::slotPoint(1));
    EXPECT_EQ(control().pieceInHand(), nullptr);
    h.pointerUp();
    ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 5.0));
    h.frames(2);
    slot(2).setUsed(true);
    h.pointerDown(*play::slotPoint(2));
    EXPECT_EQ(control().pieceInHand(), nullptr);
    EXPECT_TRUE(MainControl::instantiateNow) << "the request waits for a later press";
    h.pointerUp();
}

// A press on a slot while the board goes up neither turns the camera nor is lost: still held
// when the board stands, it picks the piece up. Early on the play screen is still growing in, so
// the press lands where the slot is going to be, not on its widget.
TEST_F(Slots, APressWhileTheBoardGoesUpIsHeldForIt) {
    for (const int framesIn : {2, 40}) {
        SCOPED_TRACE(framesIn);
        engine::resetAllClassWide();
        h.engine.loadScene(names::kScene1);
        h.frames(1);
        startPlay(true);  // the 5-board takes a while
        h.frames(framesIn);
        ASSERT_TRUE(MainCubeCreate::boardBusy());
        const glm::vec3 at = h.object(names::kSlot1).transform().localPosition();
        const glm::vec2 press = engine::ui().canvasToScreen({at.x, at.y});
        const glm::vec3 before = camera_link::holderAngles();
        h.pointerDown(press);
        for (int i = 1; i <= 10; ++i) h.pointerMove(press + glm::vec2(15.0f * i, 30.0f * i));
        EXPECT_EQ(camera_link::holderAngles(), before) << "the camera turned";
        EXPECT_EQ(control().pieceInHand(), nullptr);
        ASSERT_TRUE(h.runUntil([] { return !MainCubeCreate::boardBusy(); }, 10.0));
        h.frames(2);
        EXPECT_NE(control().pieceInHand(), nullptr) << "the held press picked the piece up";
        h.pointerUp();
        h.frames(2);
        EXPECT_EQ(control().pieceInHand(), nullptr) << "let go off the board: thrown away";
        EXPECT_FALSE(slot(1).didUsed());
    }
}

TEST_F(Slots, InvalidDropsSayWhyAndOfferTheShapeAgain) {
    startGame();
    play::setCamera(20, 10);
    h.frames(2);
    // "111" laid from the right-hand column runs off the board.
    slot(1).offerShape(3);
    ASSERT_TRUE(play::dragSlot(h, 1, 6));
    EXPECT_TRUE(engine::logContains("OUTSIDE"));
    EXPECT_FALSE(slot(1).didUsed());
    EXPECT_EQ(occupiedCount(), 0);
    // Onto a cell that is already taken.
    slot(1).offerShape(0);
    ASSERT_TRUE(play::dragSlot(h, 1, 0));
    ASSERT_TRUE(cell(0).isOcuupied());
    slot(2).offerShape(0);
    ASSERT_TRUE(play::dragSlot(h, 2, 0));
    EXPECT_TRUE(engine::logContains("INSIDE - ALREDY OCCUP"));
    EXPECT_FALSE(slot(2).didUsed());
    EXPECT_EQ(occupiedCount(), 1);
}

TEST_F(Slots, ColourPieceOnTheWrongFaceIsRefused) {
    startGame(true);
    play::setCamera(20, 190);  // looking at face 2
    h.frames(2);
    slot(1).offerShape(0);
    game::session().offers[0].colorId = 1;
    ASSERT_TRUE(play::dragSlot(h, 1, 124));
    EXPECT_TRUE(engine::logContains("one of main is occupied or color not correct"));
    EXPECT_EQ(occupiedCount(), 0);
    game::session().offers[0].colorId = 2;
    ASSERT_TRUE(play::dragSlot(h, 1, 124));
    EXPECT_TRUE(cell(124).isOcuupied());
}

TEST_F(Slots, OnTheBackFaceAPieceLandsAsTheMirrorOfItsPattern) {
    startGame();
    play::setCamera(20, 190);  // face 2, Z = 2, seen from behind
    h.frames(2);
    slot(1).offerShape(6);                 // "10-11"
    ASSERT_TRUE(play::dragSlot(h, 1, 8));  // root on (2, 0, 2)
    // Rows run down, columns along X: (0,2), (1,2), (1,1), the mirror of 10-11.
    for (int k : {8, 17, 14}) EXPECT_TRUE(cell(k).isOcuupied()) << k;
    EXPECT_EQ(occupiedCount(), 3);
}

TEST_F(Slots, UpsideDownCameraTurnsThePieceOver) {
    startGame();
    play::setCamera(160, 190);  // over the pole, still facing face 1
    h.frames(2);
    ASSERT_TRUE(MainControl::flipTheShape());
    h.pointerDown(*play::slotPoint(1));
    engine::GameObject* piece = control().pieceInHand();
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(engine::logContains("FLIPPING NOW"));
    EXPECT_EQ(control().currentColorPlane(), 1);
    const glm::quat expected = engine::quatFromEuler({0, 0, 180});
    EXPECT_GT(std::abs(glm::dot(piece->transform().rotation(), expected)), 0.9999f);
    h.pointerUp();
}

// Quitting and coming back must not deal a new hand: the slots come back as they were.
TEST_F(Slots, AResumedGameOffersWhatWasOffered) {
    auto& p = engine::prefs();
    p.setInt("savedSize", 3);
    for (int k = 0; k < 27; ++k) p.setInt(std::to_string(k), k == 4 ? 1 : 0);
    p.setFloat("lastScore", 12.0f);
    p.setString("savedSlots", "5:3:0,0:2:1,7:6:0");
    startGame();
    const auto& offers = game::session().offers;
    EXPECT_EQ(offers[0].shape, 5);
    EXPECT_EQ(offers[0].colorId, 3);
    EXPECT_FALSE(offers[0].used);
    EXPECT_TRUE(offers[1].used);
    EXPECT_EQ(offers[2].shape, 7);
    EXPECT_EQ(slot(1).shapeOfCurrent(), "11-11");
    EXPECT_TRUE(slot(2).didUsed());
    EXPECT_EQ(slot(3).randomColorId(), 6);
    EXPECT_TRUE(game::session().board.occupied(4));
}

// A save from before the slots were kept still resumes, with a fresh hand.
TEST_F(Slots, AnOlderSaveResumesWithAFreshHand) {
    engine::prefs().setInt("savedSize", 3);
    engine::prefs().setInt("4", 1);
    startGame();
    for (const model::Offer& o : game::session().offers) {
        EXPECT_GE(o.shape, 0);
        EXPECT_LE(o.shape, 7) << "a 3-board deals from shapes 0 to 7";
        EXPECT_FALSE(o.used);
    }
    EXPECT_TRUE(game::session().board.occupied(4));
}

// Damaged slots beside a sound board: the board comes back, the hand is new, and both the log
// and the screen say so.
TEST_F(Slots, DamagedSavedSlotsKeepTheBoardAndSaySo) {
    engine::prefs().setInt("savedSize", 3);
    for (int k = 0; k < 27; ++k) engine::prefs().setInt(std::to_string(k), k == 4 ? 1 : 0);
    engine::prefs().setFloat("lastScore", 12.0f);
    engine::prefs().setString("savedSlots", "5:3:0,junk");
    engine::clearLog();
    startGame();
    EXPECT_TRUE(game::session().board.occupied(4));
    EXPECT_EQ(game::session().score, 12.0f);
    for (const model::Offer& o : game::session().offers) EXPECT_TRUE(o.offered());
    int said = 0;
    for (const auto& l : engine::logLines())
        said += l.find("SAVED SLOTS DAMAGED") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_NE(game::playScreenNotice().find("new shapes"), std::string::npos);
    game::savedGameNotice().clear();
}

// The pictures a slot shows: exactly its offered shape, or none once it is used.
std::vector<int> picturesShown(SwipeButton& sb) {
    std::vector<int> out;
    for (size_t i = 0; i < sb.objectSprites.size(); ++i)
        if (engine::GameObject* o = sb.objectSprites[i].get(); o && o->activeSelf())
            out.push_back(static_cast<int>(i));
    return out;
}
std::vector<int> pictureOf(const model::Offer& o) {
    return o.offered() ? std::vector<int>{o.shape} : std::vector<int>{};
}

// A slot's picture follows the session's offer whichever way it changed: a drop by pointer,
// keys or pad, a piece put back, the change. One game, step by step.
TEST_F(Slots, APictureFollowsItsOfferOnEveryPath) {
    startGame();
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"slot 1 dragged and dropped", [this] { ASSERT_TRUE(play::dragSlot(h, 1, 0)); }},
        {"slot 2 picked and dropped with the keys",
         [this] {
             h.key(engine::Key::Alpha2);
             h.key(engine::Key::Return);
         }},
        {"the change deals three",
         [] {
             engine::prefs().setInt("changeUse", 1);
             Powerups::useChange() = true;
         }},
        {"slot 1 picked and dropped with the pad",
         [this] {
             h.key(engine::joystickButton(4));  // L1
             h.key(engine::joystickButton(2));  // A
         }},
        {"slot 3 picked with the keys and put back",
         [this] {
             h.key(engine::Key::Alpha3);
             h.key(engine::Key::Escape);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        h.seconds(0.5);
        ASSERT_FALSE(game::session().gameover);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(picturesShown(slot(i)), pictureOf(game::session().offers[i - 1]))
                << "slot " << i << (slot(i).didUsed() ? " used" : " offered");
    }
    EXPECT_TRUE(slot(1).didUsed());
    EXPECT_FALSE(slot(3).didUsed());
}

// A resumed game whose saved slot holds, used, the very shape and colour the slot dealt at
// start: only `used` differs, and the picture must still go.
TEST_F(Slots, AResumedUsedSlotShowsNothingEvenAsItsFreshShape) {
    // The slot shows a shape before the game, as a slot of the last game would.
    game::session().offers[0] = {5, 2, false};
    h.frames(1);
    const model::Offer dealt = game::session().offers[0];
    ASSERT_GE(dealt.shape, 0);
    ASSERT_LE(dealt.shape, 7);
    ASSERT_GE(dealt.colorId, 1);
    auto& p = engine::prefs();
    p.setInt("savedSize", 3);
    for (int k = 0; k < 27; ++k) p.setInt(std::to_string(k), k == 4 ? 1 : 0);
    p.setFloat("lastScore", 3.0f);
    p.setString("savedSlots", std::to_string(dealt.shape) + ":" + std::to_string(dealt.colorId) +
                                  ":1,0:1:0,1:2:0");
    startGame();
    ASSERT_TRUE(game::session().offers[0].used);
    EXPECT_EQ(picturesShown(slot(1)), std::vector<int>{});
    EXPECT_EQ(picturesShown(slot(2)), std::vector<int>{0});
}

}  // namespace
