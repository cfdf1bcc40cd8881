// Input edges, buttons and tweens.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/input.h"
#include "engine/ui.h"

using namespace engine;

namespace {

// Each event is given before a frame is run and read after it, so a sample shows the state of the
// frame just run. Held overlaps the down edge but not the up edge: the press frame reads down and
// held, the release frame reads up alone.
TEST(EngineInput, PressHoldReleaseEdgesLastOneFrame) {
    Harness h;
    auto& in = input();
    struct Seen {
        bool down, held, up;
    };
    std::vector<Seen> seen;
    // All three states are read together, with no frame between them, so that one entry describes
    // one frame.
    auto sample = [&] {
        seen.push_back({in.getMouseButtonDown(0), in.getMouseButton(0), in.getMouseButtonUp(0)});
    };
    in.mouseButton(0, true);
    h.frames(1);
    sample();
    h.frames(1);
    sample();
    in.mouseButton(0, false);
    h.frames(1);
    sample();
    h.frames(1);
    sample();
    const Seen expected[] = {
        {true, true, false}, {false, true, false}, {false, false, true}, {false, false, false}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].down, expected[i].down);
        EXPECT_EQ(seen[i].held, expected[i].held);
        EXPECT_EQ(seen[i].up, expected[i].up);
    }
}

// A quick tap must not cancel itself out. Both events arrive before the first frame, which shows
// only the press; the release is kept for the second frame, so code that polls once a frame still
// sees both edges.
TEST(EngineInput, PressAndReleaseBetweenTwoFramesAreBothSeen) {
    Harness h;
    auto& in = input();
    in.key(Key::G, true);
    in.key(Key::G, false);
    h.frames(1);
    EXPECT_TRUE(in.getKeyDown(Key::G));
    EXPECT_FALSE(in.getKeyUp(Key::G));
    h.frames(1);
    EXPECT_TRUE(in.getKeyUp(Key::G));
    EXPECT_FALSE(in.getKey(Key::G));
}

// getTouch takes a place in the list, not a finger's id; the two agree here only until finger 0 is
// lifted.
TEST(EngineInput, TouchPhasesAndFingerOrder) {
    Harness h;
    auto& in = input();
    in.touchDown(0, {100, 100});
    h.frames(1);
    // The count is asserted before getTouch is called, so a missing touch ends the test instead of
    // being read.
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    in.touchDown(1, {300, 300});
    in.touchMove(0, {110, 100});
    h.frames(1);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    // The delta is the movement since the last frame: x from 100 to 110 gives 10, and y is
    // unchanged.
    EXPECT_EQ(in.getTouch(0).deltaPosition, glm::vec2(10, 0));
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Began);
    h.frames(1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    // A lifted finger stays in the list for one more frame with the phase Ended, and leaves it on
    // the frame after.
    in.touchUp(0);
    h.frames(1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    h.frames(1);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).fingerId, 1) << "the remaining finger moves up the list";
}

// A single letter matches in either case, and an arrow may be named with or without "Arrow". An
// unknown name, an empty one or a joystick button number out of range gives Key::None.
TEST(EngineInput, KeyNames) {
    struct Case {
        const char* name;
        Key key;
    } cases[] = {{"g", Key::G},
                 {"G", Key::G},
                 {"Escape", Key::Escape},
                 {"Back", Key::Back},
                 {"Space", Key::Space},
                 {"Up", Key::UpArrow},
                 {"LeftArrow", Key::LeftArrow},
                 {"joystick button 3", joystickButton(3)},
                 {"joystick button 20", Key::None},
                 {"Nonsense", Key::None},
                 {"", Key::None}};
    for (const auto& c : cases) EXPECT_EQ(keyFromName(c.name), c.key) << c.name;
}

// Records the callbacks in the order they come, so a test can compare the whole sequence and catch
// a repeated or misplaced call as well as a missing one.
struct Clicks : Behaviour<Clicks> {
    std::vector<std::string> got;
    void onClick() override { got.push_back("click"); }
    void onPress(bool p) override { got.push_back(p ? "down" : "up"); }
};

// Position and size are in canvas units, and the sprite is centred on the position. Every button
// has z 0, so only depth and the order of making can decide which of two overlapping ones is on
// top.
GameObject& button(const std::string& name, glm::vec2 canvasPos, int depth) {
    GameObject& o = createObject(name);
    o.layer = kUiLayer;
    o.transform().setPosition({canvasPos, 0});
    auto& s = o.addComponent<Sprite>();
    s.width = 200;
    s.height = 100;
    s.depth = depth;
    o.addComponent<Button>();
    o.addComponent<Clicks>();
    return o;
}

TEST(EngineUi, ButtonsGetPressAndClickAndTheTopmostWins) {
    Harness h;  // 1080 x 1920: one pixel is one canvas unit
    GameObject& low = button("low", {0, 0}, 1);
    GameObject& high = button("high", {50, 0}, 5);
    // At 200 wide, low covers x from -100 to 100 and high from -50 to 150, so x = 60 lies on both,
    // while the -90 used further down lies on low alone.
    const glm::vec2 overlap = ui().canvasToScreen({60, 10});
    h.tap(overlap);
    EXPECT_EQ(high.getComponent<Clicks>()->got, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_TRUE(low.getComponent<Clicks>()->got.empty());

    // Pressed on one button, released elsewhere: no click.
    h.pointerDown(ui().canvasToScreen({-90, 0}));
    h.pointerMove(ui().canvasToScreen({-400, 0}));
    h.pointerUp();
    // The button that took the press still gets its "up" when the pointer is let go elsewhere;
    // only the click is withheld.
    EXPECT_EQ(low.getComponent<Clicks>()->got, (std::vector<std::string>{"down", "up"}));

    // Hidden buttons take no presses.
    high.setActive(false);
    h.tap(overlap);
    EXPECT_EQ(low.getComponent<Clicks>()->got.back(), "click");
    EXPECT_TRUE(ui().isOverUi(overlap));
    EXPECT_FALSE(ui().isOverUi(ui().canvasToScreen({500, 900})));
}

// The names of the objects whose widgets (or buttons) the UI lists as shown, sorted.
template <class T>
std::vector<std::string> listedNames(const std::vector<T*>& listed) {
    std::vector<std::string> out;
    for (const T* c : listed) out.push_back(c->gameObject().name);
    // Sorting drops the list's own order, which the callers don't test, but keeps duplicates, so
    // an object and its copy count as two.
    std::sort(out.begin(), out.end());
    return out;
}

// What a walk of the whole scene finds shown: the lists must always agree with it.
template <class T>
std::vector<std::string> shownInScene() {
    std::vector<T*> all;
    for (GameObject* root : Engine::current().roots())
        for (T* c : root->getComponentsInChildren<T>())
            if (c->isActiveAndEnabled()) all.push_back(c);
    return listedNames(all);
}

// The steps share one scene and each starts from what the last one left, so adding, removing or
// reordering a step changes the names expected in those after it.
TEST(EngineUi, ShownListsFollowWidgetsAsTheyChange) {
    Harness h;
    // panel (sprite, button) > a (sprite), b (label); c (sprite, button); off (sprite), hidden.
    GameObject& panel = button("panel", {0, 0}, 1);
    GameObject& a = createObject("a", &panel);
    a.addComponent<Sprite>();
    GameObject& b = createObject("b", &panel);
    Label& bLabel = b.addComponent<Label>();
    GameObject& c = button("c", {300, 0}, 1);
    GameObject& off = createObject("off");
    off.setActive(false);
    // The sprite is added while its object is already hidden, so it must not be listed in the
    // first step.
    off.addComponent<Sprite>();
    GameObject* copy = nullptr;

    using Names = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> act;
        Names widgets, buttons;
    };
    const Step steps[] = {
        {"built", [] {}, {"a", "b", "c", "panel"}, {"c", "panel"}},
        {"parent hidden", [&] { panel.setActive(false); }, {"c"}, {"c"}},
        {"child hidden under a hidden parent, then the parent shown",
         [&] {
             // The child's own hidden state outlasts the parent's: showing the panel again brings
             // back b but not a.
             a.setActive(false);
             panel.setActive(true);
         },
         {"b", "c", "panel"},
         {"c", "panel"}},
        {"widget disabled", [&] { bLabel.setEnabled(false); }, {"c", "panel"}, {"c", "panel"}},
        {"widget enabled again",
         [&] { bLabel.setEnabled(true); },
         {"b", "c", "panel"},
         {"c", "panel"}},
        {"moved under a hidden object", [&] { c.setParent(&off); }, {"b", "panel"}, {"panel"}},
        {"the hidden object shown",
         [&] { off.setActive(true); },
         {"b", "c", "off", "panel"},
         {"c", "panel"}},
        {"moved out again",
         [&] { c.setParent(nullptr); },
         {"b", "c", "off", "panel"},
         {"c", "panel"}},
        {"a button added to a shown object",
         [&] { off.addComponent<Button>(); },
         {"b", "c", "off", "panel"},
         {"c", "off", "panel"}},
        {"copied: the copy's shown parts join",
         [&] {
             // The copy keeps the names and the hidden state, so it adds a second "b" and "panel"
             // but no "a".
             copy = &instantiate(panel, {0, 500, 0}, glm::quat(1, 0, 0, 0));
         },
         {"b", "b", "c", "off", "panel", "panel"},
         {"c", "off", "panel", "panel"}},
        {"destroyed: listed until the end of the frame, then gone",
         [&] {
             destroy(panel);
             // Destroying takes effect only as a frame runs, so all six widgets are still listed
             // here.
             EXPECT_EQ(listedNames(ui().shownWidgets()).size(), 6u);
             h.frames(1);
         },
         {"b", "c", "off", "panel"},
         {"c", "off", "panel"}},
        {"a destroyed child leaves, its shown parent stays",
         [&] {
             // Child 0 of the copy is the hidden a, so child 1 is b, the copy's only listed child.
             destroy(copy->child(1));
             h.frames(1);
         },
         {"c", "off", "panel"},
         {"c", "off", "panel"}},
        {"everything destroyed",
         [&] {
             for (GameObject* r : Engine::current().roots()) destroy(*r);
             h.frames(1);
         },
         {},
         {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(listedNames(ui().shownWidgets()), s.widgets);
        EXPECT_EQ(listedNames(ui().shownButtons()), s.buttons);
        // The names written out above pin each step; the walk of the scene also catches a list
        // that has drifted from the objects themselves.
        EXPECT_EQ(listedNames(ui().shownWidgets()), shownInScene<Widget>());
        EXPECT_EQ(listedNames(ui().shownButtons()), shownInScene<Button>());
    }
}

TEST(EngineUi, TheLaterMadeOfTwoButtonsAtOneDepthWinsHoweverTheyWereShown) {
    Harness h;
    GameObject& first = button("first", {0, 0}, 2);
    GameObject& second = button("second", {50, 0}, 2);
    const glm::vec2 overlap = ui().canvasToScreen({60, 10});
    h.tap(overlap);
    // Shown again, the first comes last in the UI's own list; the scene's order still decides.
    first.setActive(false);
    first.setActive(true);
    h.tap(overlap);
    // The second button gets both taps in full, so hiding and showing the first has changed
    // nothing.
    const std::vector<std::string> twice{"down", "up", "click", "down", "up", "click"};
    EXPECT_EQ(second.getComponent<Clicks>()->got, twice);
    EXPECT_TRUE(first.getComponent<Clicks>()->got.empty());
    // A panel above both, not theirs, keeps the tap off them.
    GameObject& cover = createObject("cover");
    // The cover has no Button, yet at depth 3 over 2 it blocks those below: buttonAt finds none,
    // while isOverUi is still true.
    Sprite& coverSprite = cover.addComponent<Sprite>();
    coverSprite.width = coverSprite.height = 400;
    coverSprite.depth = 3;
    EXPECT_EQ(ui().buttonAt(ui().canvasToScreen({60, 10})), nullptr);
    EXPECT_TRUE(ui().isOverUi(ui().canvasToScreen({60, 10})));
    coverSprite.color.w = 0.0f;  // faded out: no longer in the way
    EXPECT_EQ(ui().buttonAt(ui().canvasToScreen({60, 10})), second.getComponent<Button>());
}

// The canvas has its origin at the middle of the screen. At 540 x 960 one pixel is two units, so
// the canvas is 1080 x 1920 and the screen's far corner is (540, 960) in units too, being half the
// canvas each way.
TEST(EngineUi, CanvasFollowsTheScreenAspect) {
    Harness h(EngineConfig{.screenWidth = 540, .screenHeight = 960});
    EXPECT_FLOAT_EQ(ui().canvasHeight(), 1920.0f);
    EXPECT_EQ(ui().canvasToScreen({0, 0}), glm::vec2(270, 480));
    EXPECT_EQ(ui().screenToCanvas({540, 960}), glm::vec2(540, 960));
}

// A long phone gets a taller canvas; a desktop window or monitor wider than 9:16 a wider one,
// so the portrait layout (here its corners, 1080 x 1920) is whole on every screen.
TEST(EngineUi, PortraitLayoutFitsEveryScreen) {
    struct Case {
        int w, h;
        float canvasW, canvasH;
    } cases[] = {
        {1080, 1920, 1080, 1920},     {540, 960, 1080, 1920}, {1080, 2340, 1080, 2340},
        {1920, 1080, 3413.33f, 1920}, {960, 960, 1920, 1920}, {800, 1000, 1536, 1920},
    };
    // The canvas is at least 1080 x 1920 and grows on one axis to match the screen. 800 x 1000 is
    // wider than 9:16, so the height stays 1920 and the width is 1920 * 800 / 1000 = 1536; 1080 x
    // 2340 is narrower, so the width stays and the height grows.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Harness h(EngineConfig{.screenWidth = c.w, .screenHeight = c.h});
        EXPECT_NEAR(ui().canvasWidth(), c.canvasW, 0.01f);
        EXPECT_NEAR(ui().canvasHeight(), c.canvasH, 0.01f);
        for (const glm::vec2 corner : {glm::vec2(-540, -960), glm::vec2(540, 960)}) {
            const glm::vec2 p = ui().canvasToScreen(corner);
            // The slack is for rounding: on a 9:16 screen the layout's corners fall exactly on the
            // screen's edges.
            EXPECT_GE(p.x, -0.01f);
            EXPECT_LE(p.x, c.w + 0.01f);
            EXPECT_GE(p.y, -0.01f);
            EXPECT_LE(p.y, c.h + 0.01f);
            EXPECT_NEAR(glm::distance(ui().screenToCanvas(p), corner), 0.0f, 1e-3f);
        }
    }
}

TEST(EngineUi, TweensPlayForwardBackAndPingPong) {
    Harness h;
    GameObject& o = createObject("MAINMENU");
    auto& s = o.addComponent<TweenScale>();
    s.from = glm::vec3(0);
    s.to = glm::vec3(1);
    s.duration = 0.5f;
    h.frames(1);
    EXPECT_FALSE(s.enabled()) << "a tween rests until played";
    s.playForward();
    h.seconds(0.25);
    // Half of the 0.5 s has gone, so the scale is about half; 0.04 allows for 0.02 s of frame
    // timing.
    EXPECT_NEAR(o.transform().localScale().x, 0.5f, 0.04f);
    // This runs past the end, 0.75 s in all, so the scale must stop at exactly 1 and not
    // overshoot.
    h.seconds(0.5);
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 1.0f);
    EXPECT_FALSE(s.enabled()) << "a once-tween stops at its end";
    s.playReverse();
    h.seconds(0.6);
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 0.0f);

    s.style = Tweener::Style::PingPong;
    s.resetToBeginning();  // reversed: the beginning is the end value
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 1.0f);
    s.playForward();
    // The reset follows the direction last set, so it must come after playForward to start from 0;
    // before it, the tween would start from 1.
    s.resetToBeginning();
    h.seconds(0.75);  // up to 1 at 0.5 s, back to 0.5 at 0.75 s
    EXPECT_NEAR(o.transform().localScale().x, 0.5f, 0.04f);
    // A ping-pong tween has no end to stop at, so it stays enabled.
    EXPECT_TRUE(s.enabled());

    auto& a = createObject("hint").addComponent<TweenAlpha>();
    // The label is added after the tween that fades it, so the tween must work whichever of the
    // two comes first.
    auto& label = a.gameObject().addComponent<Label>();
    a.from = 1;
    a.to = 0;
    a.duration = 0.1f;
    a.playForward();
    h.seconds(0.2);
    EXPECT_FLOAT_EQ(label.color.w, 0.0f);
}

}  // namespace
