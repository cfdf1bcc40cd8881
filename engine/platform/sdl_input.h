// SDL events into engine input: mouse, touch, keyboard, gamepads, the accelerometer, and the
// window's lifecycle. Kept apart from the window so tests can feed it hand-made SDL_Event structs.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "engine/input.h"

namespace engine::platform {

// What an event asks of the app beyond the input it fed.
enum class AppRequest { None, Quit, PauseChanged, Resized, ToggleFullscreen };

// The engine keys an SDL key stands for (most stand for one, Escape also for Back).
std::vector<Key> keysFor(SDL_Keycode sym);

class SdlEventTranslator {
  public:
    // Window size in SDL's units and its drawable size in pixels: mouse and touch positions are
    // scaled from the first to the second, so input matches what the renderer draws.
    void setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    AppRequest handle(const SDL_Event& e, Input& in);

    // Paused while minimised, unfocused or in the background.
    bool paused() const { return minimized_ || !focused_ || background_; }

    // Accelerometers whose updates become input acceleration (in g).
    void addAccelerometer(SDL_SensorID id) { accelerometers_.push_back(id); }
    // Closes every opened gamepad.
    void closeDevices();

    // Touch ids in use, for tests: engine finger id by SDL (touch, finger).
    int fingerId(SDL_TouchID touch, SDL_FingerID finger) const;

  private:
    void appEvent(Uint32 type, Input& in);
    AppRequest windowEvent(const SDL_WindowEvent& w, Input& in);
    void mouseMotion(const SDL_MouseMotionEvent& m, Input& in);
    void mouseButton(const SDL_MouseButtonEvent& m, Input& in);
    void mouseWheel(const SDL_MouseWheelEvent& m, Input& in);
    void touchEvent(const SDL_TouchFingerEvent& f, Input& in);
    AppRequest keyEvent(const SDL_KeyboardEvent& k, Input& in);
    void padAdded(const SDL_ControllerDeviceEvent& d);
    void padRemoved(const SDL_ControllerDeviceEvent& d, Input& in);
    void padAxis(const SDL_ControllerAxisEvent& a, Input& in);
    void padButton(const SDL_ControllerButtonEvent& b, Input& in);
    void sensorEvent(const SDL_SensorEvent& s, Input& in);

    glm::vec2 windowToPixels(float x, float y) const;
    void releaseEverything(Input& in);
    void setPadButton(SDL_JoystickID pad, int button, bool down, Input& in);
    void updateDpad(SDL_JoystickID pad, Input& in);

    int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
    bool minimized_ = false, focused_ = true, background_ = false;

    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
    std::vector<Key> heldKeys_;
    std::array<bool, 3> heldButtons_{};

    struct Pad {
        SDL_GameController* controller = nullptr;
        std::array<bool, 20> buttons{};
        bool triggerL = false, triggerR = false;
        bool up = false, down = false, left = false, right = false;
    };
    std::map<SDL_JoystickID, Pad> pads_;
    std::vector<SDL_SensorID> accelerometers_;
};

}  // namespace engine::platform
