// Who owns a gesture: the UI, then a piece in hand, then the camera, fixed from the press to the
// release; and the pinch of two touches.
#include "engine/pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/input.h"
#include "engine/ui.h"

using namespace engine;

namespace {

// Keeps the calls in arrival order, so one comparison at the end of a case shows both what the
// button heard and what it did not. A press dragged off the button must leave "down", "up" and no
// "click".
struct Heard : Behaviour<Heard> {
    std::vector<std::string> got;
    void onClick() override { got.push_back("click"); }
    void onPress(bool p) override { got.push_back(p ? "down" : "up"); }
};

// A slot: the piece it spawns takes the press, as the game's slots do.
struct HandsOver : Behaviour<HandsOver> {
    void onPress(bool p) override {
        // Claims the gesture from inside the press callback, while its owner is still open. The
        // release comes through here too and has nothing to claim. A later claim is refused, as
        // the Capture step shows.
        if (p) pointer().capture(0, PointerOwner::Hand);
    }
};

// Canvas points of the bench (1080 x 1920: a canvas unit is a pixel).
const glm::vec2 kButton{0, 600}, kPanel{0, 300}, kSlot{0, -700}, kBoard{0, -200}, kFar{400, 0};

// A button, a picture, a slot and a hidden dialog dim; the rest of the screen is the board.
struct Bench {
    // The members are initialised before this body runs, so the harness is in place when the first
    // widget is created.
    Bench() {
        button = &widget("button", kButton, true);
        button->addComponent<Heard>();
        widget("panel", kPanel, false);  // takes the pointer, though it has no button
        widget("slot", kSlot, true).addComponent<HandsOver>();
        // The dim measures 4000 by 4000 against a canvas of 1080 by 1920, so once active it lies
        // over the board, the slot and the button alike. It starts hidden, which leaves the board
        // open to the camera.
        cover = &widget("cover", {0, 0}, false);
        auto* dim = cover->getComponent<Sprite>();
        dim->width = dim->height = 4000;
        dim->depth = 20;
        cover->setActive(false);
    }

    // Gives back a reference into the engine's own object. The bench keeps two of these as plain
    // pointers and doesn't delete them.
    static GameObject& widget(const std::string& name, glm::vec2 at, bool isButton) {
        GameObject& o = createObject(name);
        o.layer = kUiLayer;
        o.transform().setPosition({at, 0});
        auto& s = o.addComponent<Sprite>();
        s.width = 200;
        s.height = 100;
        if (isButton) o.addComponent<Button>();
        return o;
    }

    Harness h;
    GameObject* button = nullptr;
    GameObject* cover = nullptr;
};

enum class Act { MouseDown, MouseMove, MouseUp, TouchDown, TouchMove, TouchUp, Cover, Capture };

// One input event and the state expected after it. A release carries no point, so its `at` stays
// {} and isn't used.
struct Step {
    Act act;
    glm::vec2 at{0.0f};  // canvas
    int finger = 0;
    // The owners after the step; slot 1's is checked only when given.
    PointerOwner slot0 = PointerOwner::None;
    PointerOwner slot1 = PointerOwner::None;
};

// Runs each row of the table on its own bench: one event, one frame, then the owners. The button's
// record is compared after the last step, so it covers the whole gesture.
TEST(Pointer, EachGestureHasOneOwnerFromPressToRelease) {
    using O = PointerOwner;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> buttonHeard;
    } cases[] = {
        {"on a button, dragged off it: the UI's throughout",
         {{Act::MouseDown, kButton, 0, O::Ui},
          {Act::MouseMove, kBoard, 0, O::Ui},
          {Act::MouseMove, kFar, 0, O::Ui},
          {Act::MouseUp, {}, 0, O::Ui},
          {Act::MouseMove, kFar, 0, O::None}},
         {"down", "up"}},
        {"on a picture without a button: still the UI's",
         {{Act::MouseDown, kPanel, 0, O::Ui},
          {Act::MouseMove, kBoard, 0, O::Ui},
          {Act::MouseUp, {}, 0, O::Ui}},
         {}},
        {"on the board: the camera's, even released on a button",
         {{Act::MouseDown, kBoard, 0, O::Camera},
          {Act::MouseMove, kButton, 0, O::Camera},
          {Act::MouseUp, {}, 0, O::Camera}},
         {}},
        {"a dialog opening under a held gesture does not take it",
         {{Act::MouseDown, kBoard, 0, O::Camera},
          {Act::Cover, {}, 0, O::Camera},
          {Act::MouseMove, kFar, 0, O::Camera},
          {Act::MouseUp, {}, 0, O::Camera},
          {Act::MouseDown, kBoard, 0, O::Ui}},
         {}},
        {"on a slot: the piece in hand takes it until the release",
         {{Act::MouseDown, kSlot, 0, O::Hand},
          {Act::MouseMove, kBoard, 0, O::Hand},
          {Act::MouseUp, {}, 0, O::Hand},
          {Act::MouseDown, kBoard, 0, O::Camera}},
         {}},
        {"no taking a gesture after its press",
         {{Act::MouseDown, kBoard, 0, O::Camera},
          {Act::MouseMove, kFar, 0, O::Camera},
          {Act::Capture, {}, 0, O::Camera},
          {Act::MouseMove, kBoard, 0, O::Camera}},
         {}},
        {"a second finger on the board while a piece is in hand is the piece's",
         {{Act::TouchDown, kSlot, 0, O::Hand},
          {Act::TouchDown, kBoard, 1, O::Hand, O::Hand},
          {Act::TouchUp, {}, 0, O::Hand, O::Hand},
          {Act::TouchMove, kFar, 1, O::Hand}},
         {}},
        {"with nothing in hand each finger goes its own way, and keeps it moving up a slot",
         {{Act::TouchDown, kButton, 0, O::Ui},
          {Act::TouchDown, kBoard, 1, O::Ui, O::Camera},
          {Act::TouchUp, {}, 0, O::Ui, O::Camera},
          {Act::TouchMove, kFar, 1, O::Camera}},
         {"down", "up", "click"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases end with a button or finger still down or with the cover showing. A new bench
        // gives the next case a hidden cover and a button that has heard nothing.
        Bench bench;
        auto& in = input();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            // Steps are written in canvas units but the input takes screen points, so the
            // conversion waits until the bench exists.
            const glm::vec2 px = ui().canvasToScreen(s.at);
            switch (s.act) {
                case Act::MouseDown:
                    // The move comes first and both reach the same frame, so the press is judged
                    // at the new point and not where the last step left the mouse.
                    in.mouseMoveTo(px);
                    in.mouseButton(0, true);
                    break;
                case Act::MouseMove:
                    in.mouseMoveTo(px);
                    break;
                case Act::MouseUp:
                    in.mouseButton(0, false);
                    break;
                case Act::TouchDown:
                    in.touchDown(s.finger, px);
                    break;
                case Act::TouchMove:
                    in.touchMove(s.finger, px);
                    break;
                case Act::TouchUp:
                    in.touchUp(s.finger);
                    break;
                case Act::Cover:
                    bench.cover->setActive(true);
                    break;
                case Act::Capture:
                    // Called between frames, with no frame run after it: the check below sees at
                    // once that the refused claim left the camera as owner.
                    EXPECT_FALSE(pointer().capture(0, PointerOwner::Hand));
                    break;
            }
            if (s.act != Act::Capture) bench.h.frames(1);
            // A release frame still shows the old owner, and the slot empties or passes on a frame
            // later. With finger 0 on the button and finger 1 on the board, lifting finger 0 still
            // reads Ui, Camera; the next frame has finger 1 in slot 0 as Camera.
            EXPECT_EQ(pointer().slot(0).owner, s.slot0);
            if (s.slot1 != PointerOwner::None) {
                EXPECT_EQ(pointer().slot(1).owner, s.slot1);
            }
        }
        EXPECT_EQ(bench.button->getComponent<Heard>()->got, c.buttonHeard);
    }
}

TEST(Pointer, HoldingTellsWhetherAnOwnerStillHasAGestureDown) {
    Bench bench;
    Harness& h = bench.h;
    h.pointerDown(ui().canvasToScreen(kSlot));
    EXPECT_TRUE(pointer().holding(PointerOwner::Hand));
    EXPECT_FALSE(pointer().holding(PointerOwner::Camera));
    h.pointerMove(ui().canvasToScreen(kFar));
    EXPECT_TRUE(pointer().holding(PointerOwner::Hand));
    h.pointerUp();
    EXPECT_FALSE(pointer().holding(PointerOwner::Hand)) << "the release frame lets go";
    // For this one frame the two answers differ: holding() is already false while the slot still
    // names the hand. Code that reacts to a release has to read the slot's owner.
    EXPECT_EQ(pointer().slot(0).owner, PointerOwner::Hand) << "yet its owner hears the release";
}

// A piece carried by a finger is lifted above it, one carried by the mouse is not: slot 0 must
// say which it is, also when a finger and the mouse take turns.
TEST(Pointer, SlotZeroTellsAFingerFromTheMouse) {
    Bench bench;
    auto& in = input();
    const glm::vec2 px = ui().canvasToScreen(kBoard);
    // The steps share one bench because each builds on the last. The mouse is pressed once and not
    // let go: the finger takes slot 0 from it, the slot stays a touch for the frame of the lift,
    // and then the mouse is back as held without a new press.
    const struct {
        const char* what;
        void (*act)(Input&, glm::vec2);
        bool touch;
        bool held;
    } steps[] = {
        {"mouse pressed", [](Input& i, glm::vec2 p) { i.mouseMoveTo(p), i.mouseButton(0, true); },
         false, true},
        {"a finger comes down beside it", [](Input& i, glm::vec2 p) { i.touchDown(3, p); }, true,
         true},
        {"the finger lifts", [](Input& i, glm::vec2) { i.touchUp(3); }, true, false},
        {"the mouse again", [](Input& i, glm::vec2 p) { i.mouseMoveTo(p + glm::vec2(5)); }, false,
         true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(in, px);
        bench.h.frames(1);
        EXPECT_EQ(pointer().slot(0).touch, s.touch);
        EXPECT_EQ(pointer().slot(0).held, s.held);
    }
}

// A pinch forms even when its fingers belong to different owners, but then it has none. With one
// finger on the button (Ui) and one 300 units to its right (Camera), the pinch is active and its
// owner is None.
TEST(Pointer, TwoTouchesPinchForTheirCommonOwner) {
    struct Case {
        const char* what;
        glm::vec2 first, second;  // canvas
        PointerOwner owner;
    } cases[] = {
        {"both on the board", {-100, -200}, {100, -200}, PointerOwner::Camera},
        {"one on a button", kButton, {300, 600}, PointerOwner::None},
        {"both on the cover", {-100, 0}, {100, 0}, PointerOwner::Ui},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        // Set before either touch lands, since a cover that opens under a held gesture would not
        // take it over.
        bench.cover->setActive(c.owner == PointerOwner::Ui);
        auto& in = input();
        const glm::vec2 a = ui().canvasToScreen(c.first), b = ui().canvasToScreen(c.second);
        in.touchDown(0, a);
        bench.h.frames(1);
        in.touchDown(1, b);
        bench.h.frames(1);
        EXPECT_FALSE(pointer().pinch().active) << "not on the second finger's press frame";
        float spread = 0.0f;
        for (int i = 1; i <= 4; ++i) {
            // The offset counts from the starting point, not from the last move, so each frame
            // widens the gap by 10 and four frames add up to 40.
            in.touchMove(1, b + glm::vec2(10.0f * float(i), 0));
            bench.h.frames(1);
            ASSERT_TRUE(pointer().pinch().active);
            EXPECT_EQ(pointer().pinch().owner, c.owner);
            spread += pointer().pinch().change;
        }
        EXPECT_NEAR(spread, 40.0f, 1e-3f);
        // Both touches lie at the same height with the second on the right, so moving it right
        // lengthens the distance by the full amount, for example from 200 to 240.
        EXPECT_NEAR(pointer().pinch().distance, glm::distance(a, b) + 40.0f, 1e-3f);
        in.touchUp(0);
        bench.h.frames(1);
        EXPECT_FALSE(pointer().pinch().active) << "a lifted finger ends the pinch";
    }
}

}  // namespace
