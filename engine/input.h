// Input as data. Device backends (SDL, the script runner, tests) feed events between frames;
// game code only reads the per-frame state. Positions are pixels from the bottom-left corner.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};       // pixels, bottom-left origin
    glm::vec2 deltaPosition{0.0f};  // since the previous frame
};

// Key codes. Gamepad buttons are key codes too: JoystickButton0 + n.
enum class Key : int {
    None = 0,
    A = 'a',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0 = '0',
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space = ' ',
    Plus = '+',
    Minus = '-',
    Equals = '=',
    Escape = 256,
    Back,  // the phone's back key
    Return,
    Tab,
    Backspace,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    KeypadPlus,
    KeypadMinus,
    LeftShift,
    RightShift,
    LeftControl,
    F11,
    Home,
    JoystickButton0 = 512,
    JoystickButtonLast = JoystickButton0 + 19,
};

inline Key joystickButton(int n) {
    return static_cast<Key>(static_cast<int>(Key::JoystickButton0) + n);
}

// Parses names such as "a", "G", "Escape", "Back", "Space", "UpArrow"/"Up", "joystick button 3".
// Returns Key::None for an unknown name.
Key keyFromName(std::string_view name);

class Input {
  public:
    // --- Reading (game code) ---
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
    const std::vector<Touch>& touches() const { return touches_; }

    // Mouse buttons: 0 left, 1 right, 2 middle.
    bool getMouseButtonDown(int button) const;  // went down this frame
    bool getMouseButton(int button) const;      // held
    bool getMouseButtonUp(int button) const;    // went up this frame
    glm::vec2 mousePosition() const { return mousePosition_; }

    // Named axes: "Mouse X", "Mouse Y" (mouse motion this frame, scaled like a desktop
    // engine's: pixels * 0.1), "Mouse ScrollWheel" (wheel notches this frame * 0.1),
    // and the gamepad axes "Stick1_X", "Stick1_Y", "Stick2_X", "Stick2_Y", "Joystick_X",
    // "Joystick_Y" (-1..1). Unknown names read 0.
    float getAxis(std::string_view name) const;

    bool getKeyDown(Key key) const;
    bool getKey(Key key) const;
    bool getKeyUp(Key key) const;

    glm::vec3 acceleration() const { return acceleration_; }

    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool v) { cursorVisible_ = v; }

    // --- Feeding (backends) ---
    // Events arrive between frames; beginFrame() turns them into this frame's state.
    void setScreenSize(int width, int height);
    void mouseMoveTo(glm::vec2 pixels);
    void mouseButton(int button, bool down);
    void mouseWheel(float notches);
    void touchDown(int fingerId, glm::vec2 pixels);
    void touchMove(int fingerId, glm::vec2 pixels);
    void touchUp(int fingerId, bool cancelled = false);
    void key(Key key, bool down);
    void setAxis(const std::string& name, float value);
    void setAcceleration(glm::vec3 a) {
        if (tap_) tap_({FedEvent::Kind::Acceleration, 0, false, a, {}});
        acceleration_ = a;
    }

    // Called by the frame loop at the top of every frame.
    void beginFrame();

    // Every device event as it is fed in, for a recorder of the game's input: the same calls
    // in the same frames give the same game.
    struct FedEvent {
        enum class Kind {
            ScreenSize,
            MouseMove,
            MouseButton,
            Wheel,
            TouchDown,
            TouchMove,
            TouchUp,
            Key,
            Axis,
            Acceleration
        };
        Kind kind;
        int id = 0;         // button, finger, key code; width for ScreenSize
        bool flag = false;  // down; cancelled for TouchUp
        glm::vec3 v{0.0f};  // position, notches, axis value, acceleration; height in v.x
        std::string axis;
    };
    void setTap(std::function<void(const FedEvent&)> tap) { tap_ = std::move(tap); }

    // Forget every device state (a fresh process).
    void reset();

  private:
    std::function<void(const FedEvent&)> tap_;
    static constexpr int kButtons = 3;
    static constexpr int kKeys = 600;

    struct PendingTouch {
        int fingerId;
        glm::vec2 position;
        bool down;   // still touching after the queued events
        bool began;  // began since the last frame
        bool ended;  // ended since the last frame
        bool cancelled;
        bool moved;
    };

    // Frame state
    std::vector<Touch> touches_;
    bool buttonHeld_[kButtons] = {};
    bool buttonDown_[kButtons] = {};
    bool buttonUp_[kButtons] = {};
    bool keyHeld_[kKeys] = {};
    bool keyDown_[kKeys] = {};
    bool keyUp_[kKeys] = {};
    glm::vec2 mousePosition_{0.0f};
    glm::vec2 mouseDelta_{0.0f};
    float wheel_ = 0.0f;
    std::map<std::string, float, std::less<>> axes_;
    glm::vec3 acceleration_{0.0f};
    int screenWidth_ = 1080;
    int screenHeight_ = 1920;
    bool cursorVisible_ = true;

    // Between frames
    std::vector<PendingTouch> pendingTouches_;
    bool pendingHeld_[kButtons] = {};
    bool pendingPressed_[kButtons] = {};
    bool pendingReleased_[kButtons] = {};
    bool pendingKeyHeld_[kKeys] = {};
    bool pendingKeyPressed_[kKeys] = {};
    bool pendingKeyReleased_[kKeys] = {};
    glm::vec2 pendingMouse_{0.0f};
    glm::vec2 lastFrameMouse_{0.0f};
    float pendingWheel_ = 0.0f;
};

// The one input state of the running game.
Input& input();

}  // namespace engine
