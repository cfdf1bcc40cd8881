// SDL events into engine input, fed as hand-made SDL_Event structs: no window or device needed.
#include "engine/platform/sdl_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using engine::platform::AppRequest;
using engine::platform::SdlEventTranslator;

namespace {

// SDL gives finger positions as fractions of the window from 0 to 1, with y counted from the top.
// A finger is told apart by touch device and finger number together.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// A `which` of 0 stands for an ordinary mouse here. SDL puts SDL_TOUCH_MOUSEID there when it makes
// up a mouse event from a touch.
SDL_Event mouseButton(bool down, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event keyEvent(bool down, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event padAxis(Uint8 axis, Sint16 value, SDL_JoystickID pad = 3) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event padButton(bool down, Uint8 button, SDL_JoystickID pad = 3) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = button;
    return e;
}

class Translator : public ::testing::Test {
  protected:
    // A high-DPI window: 540x960 points drawn on 1080x1920 pixels.
    void SetUp() override { t.setSizes(540, 960, 1080, 1920); }
    // One call does two things: it passes the input on to `in` and returns what the application
    // itself should do. Presses and touches are read after in.beginFrame(), while the axis and
    // acceleration checks read theirs straight after feeding.
    AppRequest feed(const SDL_Event& e) { return t.handle(e, in); }
    const Touch* touch(int fingerId) const {
        for (const Touch& x : in.touches())
            if (x.fingerId == fingerId) return &x;
        return nullptr;
    }
    SdlEventTranslator t;
    Input in;
};

TEST_F(Translator, FingersGetIdsInPressOrderReusingFreedOnes) {
    feed(finger(SDL_FINGERDOWN, 100, 0.25f, 0.25f));
    feed(finger(SDL_FINGERDOWN, 200, 0.5f, 0.5f));
    feed(finger(SDL_FINGERDOWN, 300, 0.75f, 0.75f));
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 3);
    ASSERT_NE(touch(0), nullptr);
    // Drawable pixels with the origin at the bottom-left.
    EXPECT_EQ(touch(0)->position, glm::vec2(270.0f, 1440.0f));
    // Across, 0.75 * 1080 = 810. Down, 0.75 * 1920 = 1440 from the top, which is 1920 - 1440 = 480
    // from the bottom.
    EXPECT_EQ(touch(2)->position, glm::vec2(810.0f, 480.0f));

    // A lifted finger is still listed for one frame, as Ended, so the game can see it go. Its
    // number 0 is free for the next press, and fingers 1 and 2 keep theirs.
    feed(finger(SDL_FINGERUP, 100, 0.25f, 0.25f));
    feed(finger(SDL_FINGERMOTION, 300, 0.5f, 0.0f));
    in.beginFrame();
    EXPECT_EQ(touch(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(touch(2)->phase, TouchPhase::Moved);
    EXPECT_EQ(touch(2)->position, glm::vec2(540.0f, 1920.0f));

    // The same SDL finger number on another touch device is another finger.
    feed(finger(SDL_FINGERDOWN, 200, 0.1f, 0.1f, 2));
    feed(finger(SDL_FINGERDOWN, 400, 0.1f, 0.1f));
    // Finger 200 of device 1 still holds number 1, so this one must be kept apart by its device
    // and takes the freed 0. With 0, 1 and 2 then in use, the next press gets 3.
    EXPECT_EQ(t.fingerId(2, 200), 0);
    EXPECT_EQ(t.fingerId(1, 400), 3);
    // -1 is the answer for a finger that isn't down.
    EXPECT_EQ(t.fingerId(1, 100), -1);
}

TEST_F(Translator, MouseIsScaledToDrawablePixelsAndTouchEchoesAreDropped) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 270;
    move.motion.y = 240;
    feed(move);
    in.beginFrame();
    // The window has 540 points for 1080 pixels, so positions double: x is 270 * 2 = 540, and y is
    // 240 * 2 = 480 from the top, or 1440 from the bottom.
    EXPECT_EQ(in.mousePosition(), glm::vec2(540.0f, 1440.0f));

    struct Case {
        const char* name;
        Uint8 sdlButton;
        Uint32 which;
        int button;  // engine button pressed, -1 none
    };
    const Case cases[] = {
        {"left", SDL_BUTTON_LEFT, 0, 0},
        {"right", SDL_BUTTON_RIGHT, 0, 1},
        {"middle", SDL_BUTTON_MIDDLE, 0, 2},
        {"a touch's echo", SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Input for each case keeps a button pressed in an earlier one from showing up in
        // this one.
        Input fresh;
        t.handle(mouseButton(true, c.sdlButton, 10, 10, c.which), fresh);
        fresh.beginFrame();
        // All three buttons are looked at, so a press on the wrong one fails as well. The echo's
        // -1 matches none of them, which means nothing may be pressed.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(fresh.getMouseButtonDown(b), b == c.button) << "button " << b;
    }

    // The echo differs from the real move in x, so if it got through, the position checked below
    // would jump to x = 0.
    SDL_Event echo = move;
    echo.motion.which = SDL_TOUCH_MOUSEID;
    echo.motion.x = 0;
    feed(echo);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Two notches must read as 0.2, so a notch counts as 0.1 on the engine's axis.
    wheel.wheel.y = 2;
    wheel.wheel.preciseY = 2.0f;
    feed(wheel);
    in.beginFrame();
    EXPECT_EQ(in.mousePosition(), glm::vec2(540.0f, 1440.0f));
    EXPECT_FLOAT_EQ(in.getAxis("Mouse ScrollWheel"), 0.2f);
}

TEST_F(Translator, KeysMapToEngineKeys) {
    struct Case {
        const char* name;
        SDL_Keycode sym;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"letter", SDLK_g, {Key::G}},
        {"digit", SDLK_7, {Key::Alpha7}},
        {"space", SDLK_SPACE, {Key::Space}},
        {"return", SDLK_RETURN, {Key::Return}},
        {"arrow", SDLK_LEFT, {Key::LeftArrow}},
        {"minus", SDLK_MINUS, {Key::Minus}},
        {"plus shares the equals key", SDLK_EQUALS, {Key::Equals, Key::Plus}},
        {"keypad plus", SDLK_KP_PLUS, {Key::KeypadPlus}},
        {"keypad minus", SDLK_KP_MINUS, {Key::KeypadMinus}},
        {"escape is also back", SDLK_ESCAPE, {Key::Escape, Key::Back}},
        {"phone back", SDLK_AC_BACK, {Key::Back}},
        {"F11", SDLK_F11, {Key::F11}},
        {"home", SDLK_HOME, {Key::Home}},
        {"unmapped", SDLK_F5, {}},
    };
    // This list holds every key that the table can produce. Checking them all catches extra
    // presses too, and the unmapped F5 must press none of them.
    const Key watched[] = {Key::G,      Key::Alpha7, Key::Space, Key::Return,     Key::LeftArrow,
                           Key::Minus,  Key::Equals, Key::Plus,  Key::KeypadPlus, Key::KeypadMinus,
                           Key::Escape, Key::Back,   Key::F11,   Key::Home};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input fresh;
        const AppRequest r = t.handle(keyEvent(true, c.sym), fresh);
        // F11 has two effects: it is passed on as a key press and also asks the application to
        // switch fullscreen.
        EXPECT_EQ(r, c.sym == SDLK_F11 ? AppRequest::ToggleFullscreen : AppRequest::None);
        fresh.beginFrame();
        for (Key k : watched) {
            const bool want = std::find(c.keys.begin(), c.keys.end(), k) != c.keys.end();
            EXPECT_EQ(fresh.getKeyDown(k), want) << "key " << static_cast<int>(k);
        }
        // The release must reach the same keys as the press. Equals, for one, has to let go of
        // both Equals and Plus, or one of them would stay held.
        t.handle(keyEvent(false, c.sym), fresh);
        fresh.beginFrame();
        for (Key k : c.keys) EXPECT_TRUE(fresh.getKeyUp(k)) << "key " << static_cast<int>(k);
    }
    // Holding a key sends repeats; they are not new presses.
    feed(keyEvent(true, SDLK_a));
    in.beginFrame();
    feed(keyEvent(true, SDLK_a, true));
    in.beginFrame();
    // The key still counts as held, but the repeat must not make it look newly pressed in this
    // frame.
    EXPECT_TRUE(in.getKey(Key::A));
    EXPECT_FALSE(in.getKeyDown(Key::A));
}

TEST_F(Translator, GamepadAxesAndButtons) {
    struct AxisCase {
        const char* name;
        Uint8 axis;
        Sint16 value;
        const char* engineAxis;
        float want;
    };
    // SDL counts stick y as positive downwards and the engine as positive upwards, so both y rows
    // change sign. The resting value 2500 is about 0.08 of full travel and must still read as 0,
    // since a stick seldom settles at exact centre.
    const AxisCase axes[] = {
        {"left stick right", SDL_CONTROLLER_AXIS_LEFTX, 32767, "Stick1_X", 1.0f},
        {"left stick pushed up reads positive", SDL_CONTROLLER_AXIS_LEFTY, -32768, "Stick1_Y",
         1.0f},
        {"right stick left", SDL_CONTROLLER_AXIS_RIGHTX, -32768, "Stick2_X", -1.0f},
        {"right stick down", SDL_CONTROLLER_AXIS_RIGHTY, 32767, "Stick2_Y", -1.0f},
        {"a resting stick reads zero", SDL_CONTROLLER_AXIS_LEFTX, 2500, "Stick1_X", 0.0f},
    };
    for (const AxisCase& c : axes) {
        SCOPED_TRACE(c.name);
        feed(padAxis(c.axis, c.value));
        // SDL's range is lopsided, -32768 to 32767, and the small tolerance lets either end count
        // as a full 1.
        EXPECT_NEAR(in.getAxis(c.engineAxis), c.want, 1e-3f);
    }

    struct ButtonCase {
        const char* name;
        // Whole events are stored, not button numbers, because SDL reports the two triggers as
        // axes while the engine treats them as buttons 6 and 7.
        SDL_Event press, release;
        int engineButton;
    };
    const ButtonCase buttons[] = {
        {"top face (Y)", padButton(true, SDL_CONTROLLER_BUTTON_Y),
         padButton(false, SDL_CONTROLLER_BUTTON_Y), 0},
        {"right face (B)", padButton(true, SDL_CONTROLLER_BUTTON_B),
         padButton(false, SDL_CONTROLLER_BUTTON_B), 1},
        {"bottom face (A)", padButton(true, SDL_CONTROLLER_BUTTON_A),
         padButton(false, SDL_CONTROLLER_BUTTON_A), 2},
        {"left face (X)", padButton(true, SDL_CONTROLLER_BUTTON_X),
         padButton(false, SDL_CONTROLLER_BUTTON_X), 3},
        {"L1", padButton(true, SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
         padButton(false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER), 4},
        {"R1", padButton(true, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
         padButton(false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), 5},
        {"L2 past half", padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000),
         padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1000), 6},
        {"R2 past half", padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767),
         padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0), 7},
        {"back", padButton(true, SDL_CONTROLLER_BUTTON_BACK),
         padButton(false, SDL_CONTROLLER_BUTTON_BACK), 8},
        {"start", padButton(true, SDL_CONTROLLER_BUTTON_START),
         padButton(false, SDL_CONTROLLER_BUTTON_START), 9},
        {"left stick press", padButton(true, SDL_CONTROLLER_BUTTON_LEFTSTICK),
         padButton(false, SDL_CONTROLLER_BUTTON_LEFTSTICK), 10},
        {"right stick press", padButton(true, SDL_CONTROLLER_BUTTON_RIGHTSTICK),
         padButton(false, SDL_CONTROLLER_BUTTON_RIGHTSTICK), 11},
    };
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.name);
        Input fresh;
        t.handle(c.press, fresh);
        fresh.beginFrame();
        // All twelve buttons are checked, so a press that lands on a second button as well is
        // caught.
        for (int b = 0; b < 12; ++b)
            EXPECT_EQ(fresh.getKeyDown(joystickButton(b)), b == c.engineButton) << "button " << b;
        t.handle(c.release, fresh);
        fresh.beginFrame();
        EXPECT_TRUE(fresh.getKeyUp(joystickButton(c.engineButton)));
    }
    // A trigger short of half way is not a press.
    Input fresh;
    // Half of full travel is about 16384. The 20000 in the table is past it and counts as a press;
    // 12000 is about 0.37 of the way and doesn't.
    t.handle(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000), fresh);
    fresh.beginFrame();
    EXPECT_FALSE(fresh.getKey(joystickButton(6)));

    // The d-pad is an axis pair of -1, 0, 1.
    feed(padButton(true, SDL_CONTROLLER_BUTTON_DPAD_UP));
    feed(padButton(true, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    // Two directions held together each set their own axis, so a diagonal is (-1, 1), not
    // shortened to length 1.
    EXPECT_EQ(in.getAxis("Joystick_X"), -1.0f);
    EXPECT_EQ(in.getAxis("Joystick_Y"), 1.0f);
    feed(padButton(false, SDL_CONTROLLER_BUTTON_DPAD_UP));
    feed(padButton(true, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_EQ(in.getAxis("Joystick_Y"), -1.0f);
    // Down is still held at this point: letting go of left must bring only the x axis back to 0.
    feed(padButton(false, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    EXPECT_EQ(in.getAxis("Joystick_X"), 0.0f);
}

TEST_F(Translator, PausedWhileMinimisedOrUnfocusedAndQuitOnClose) {
    struct Step {
        SDL_Event event;
        AppRequest want;
        bool paused;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event background{}, foreground{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    foreground.type = SDL_APP_DIDENTERFOREGROUND;
    // The steps build on each other, so their order counts. Being minimised and being unfocused
    // are separate reasons to pause, and PauseChanged is returned only when the combined answer
    // changes: losing focus while minimised adds a reason but changes nothing, and restoring takes
    // one away while the other still holds.
    const Step steps[] = {
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), AppRequest::PauseChanged, true},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), AppRequest::None, true},
        {windowEvent(SDL_WINDOWEVENT_RESTORED), AppRequest::None, true},  // still unfocused
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), AppRequest::PauseChanged, false},
        {background, AppRequest::PauseChanged, true},
        {foreground, AppRequest::PauseChanged, false},
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), AppRequest::Resized, false},
        {windowEvent(SDL_WINDOWEVENT_CLOSE), AppRequest::Quit, false},
        {quit, AppRequest::Quit, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(feed(steps[i].event), steps[i].want);
        EXPECT_EQ(t.paused(), steps[i].paused);
    }
}

TEST_F(Translator, LosingFocusLetsGoOfHeldKeysButtonsAndFingers) {
    feed(keyEvent(true, SDLK_SPACE));
    feed(mouseButton(true, SDL_BUTTON_LEFT, 5, 5));
    feed(finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f));
    in.beginFrame();
    // Once focus is gone, the releases may go to another window and not arrive here. Without
    // letting go by itself, the translator would leave the key, the button and the finger held.
    feed(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    in.beginFrame();
    EXPECT_TRUE(in.getKeyUp(Key::Space));
    EXPECT_TRUE(in.getMouseButtonUp(0));
    ASSERT_EQ(in.touchCount(), 1);
    // Canceled, unlike Ended, tells the game that the finger wasn't lifted on purpose, so it need
    // not count as a tap.
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Canceled);
    // The finger's number is given up as well, so the next press can take it.
    EXPECT_EQ(t.fingerId(1, 9), -1);
}

TEST_F(Translator, AccelerometerGivesGravityInG) {
    // Only sensors registered here are read as accelerometers, which is why the event below must
    // carry the same number, 5.
    t.addAccelerometer(5);
    SDL_Event e{};
    e.type = SDL_SENSORUPDATE;
    e.sensor.which = 5;
    // SDL reports metres per second squared, and a device at rest reads +9.80665 along the axis
    // that points up. The engine wants the pull of gravity in units of g, so the value is divided
    // by that constant and its sign turned: -1.
    e.sensor.data[1] = SDL_STANDARD_GRAVITY;  // held upright
    feed(e);
    EXPECT_NEAR(in.acceleration().y, -1.0f, 1e-5f);
    e.sensor.which = 6;  // a gyroscope, say
    e.sensor.data[1] = 0.0f;
    e.sensor.data[2] = 3.0f;
    // If the event of sensor 6 were taken in, y would drop to 0 and z would no longer be 0, so
    // both are checked.
    feed(e);
    EXPECT_NEAR(in.acceleration().y, -1.0f, 1e-5f);
    EXPECT_EQ(in.acceleration().z, 0.0f);
}

}  // namespace
