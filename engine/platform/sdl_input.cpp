/*
 * Turns SDL events into calls on the game's Input and a request for the application. handle passes
 * an event to the handler for keys, mouse, touch, pads, sensors, window or app state; positions
 * come out in drawable pixels with y growing upwards. The translator remembers what is held down,
 * so that releaseEverything can let go of it when focus is lost or the app goes to the background,
 * as the real releases may never arrive. setSizes has to follow the window's size, since mouse and
 * touch positions are scaled by it.
 */
#include "engine/platform/sdl_input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"

namespace engine::platform {

// One SDL key may stand for several of ours, and keyEvent sends them all, on release as on press.
// An empty list means the key is ignored.
std::vector<Key> keysFor(SDL_Keycode sym) {
    // The cast works because Key's letters and digits share SDL's codes, which are the plain ASCII
    // characters.
    if (sym >= SDLK_a && sym <= SDLK_z) return {static_cast<Key>(sym)};
    if (sym >= SDLK_0 && sym <= SDLK_9) return {static_cast<Key>(sym)};
    switch (sym) {
        case SDLK_SPACE:
            return {Key::Space};
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return {Key::Return};
        case SDLK_PLUS:
            return {Key::Plus};
        // '+' shares the '=' key on most layouts; without this zooming needs the keypad.
        case SDLK_EQUALS:
            return {Key::Equals, Key::Plus};
        case SDLK_MINUS:
            return {Key::Minus};
        case SDLK_KP_PLUS:
            return {Key::KeypadPlus};
        case SDLK_KP_MINUS:
            return {Key::KeypadMinus};
        case SDLK_UP:
            return {Key::UpArrow};
        case SDLK_DOWN:
            return {Key::DownArrow};
        case SDLK_LEFT:
            return {Key::LeftArrow};
        case SDLK_RIGHT:
            return {Key::RightArrow};
        case SDLK_F11:
            return {Key::F11};
        case SDLK_HOME:
            return {Key::Home};
        case SDLK_TAB:
            return {Key::Tab};
        case SDLK_BACKSPACE:
            return {Key::Backspace};
        case SDLK_LSHIFT:
            return {Key::LeftShift};
        case SDLK_RSHIFT:
            return {Key::RightShift};
        case SDLK_LCTRL:
            return {Key::LeftControl};
        case SDLK_AC_BACK:
            return {Key::Back};
        // Desktop players have no back key; Escape is theirs.
        case SDLK_ESCAPE:
            return {Key::Escape, Key::Back};
        default:
            return {};
    }
}

// Sizes under 1 become 1, so windowToPixels never divides by zero, even for a window with no area.
void SdlEventTranslator::setSizes(int ww, int wh, int dw, int dh) {
    windowW_ = std::max(1, ww);
    windowH_ = std::max(1, wh);
    drawableW_ = std::max(1, dw);
    drawableH_ = std::max(1, dh);
}

// Scales from window units to drawable pixels, then flips y. With an 800x600 window on a 1600x1200
// drawable, (100, 50) becomes (200, 1100).
glm::vec2 SdlEventTranslator::windowToPixels(float x, float y) const {
    const float sx = static_cast<float>(drawableW_) / static_cast<float>(windowW_);
    const float sy = static_cast<float>(drawableH_) / static_cast<float>(windowH_);
    return {x * sx, static_cast<float>(drawableH_) - y * sy};
}

int SdlEventTranslator::fingerId(SDL_TouchID touch, SDL_FingerID finger) const {
    auto it = fingers_.find({touch, finger});
    return it == fingers_.end() ? -1 : it->second;
}

// Sends a release for whatever is recorded as held, then clears the records, so a second call in a
// row sends nothing more. A finger forgotten here has its later lift ignored by touchEvent, but if
// it moves first it counts as a new press.
void SdlEventTranslator::releaseEverything(Input& in) {
    for (Key k : heldKeys_) in.key(k, false);
    heldKeys_.clear();
    for (int b = 0; b < 3; ++b)
        if (heldButtons_[static_cast<size_t>(b)]) in.mouseButton(b, false);
    heldButtons_ = {};
    for (const auto& [key, id] : fingers_) in.touchUp(id, true);
    fingers_.clear();
    for (auto& [id, pad] : pads_) {
        for (size_t b = 0; b < pad.buttons.size(); ++b)
            if (pad.buttons[b]) in.key(joystickButton(static_cast<int>(b)), false);
        // With the flags cleared, setPadButton sees the next press as a change and passes it on.
        pad.buttons = {};
        pad.triggerL = pad.triggerR = false;
    }
}

// Passes on changes alone: a trigger reports many positions during one pull, and the key must go
// down once. The index has to lie inside pad.buttons, as it is not checked here.
void SdlEventTranslator::setPadButton(SDL_JoystickID id, int button, bool down, Input& in) {
    Pad& pad = pads_[id];
    auto& held = pad.buttons[static_cast<size_t>(button)];
    if (held == down) return;
    held = down;
    in.key(joystickButton(button), down);
}

// Opposite directions cancel: right and left together give 1 - 1 = 0, and letting go of left then
// gives 1.
void SdlEventTranslator::updateDpad(SDL_JoystickID id, Input& in) {
    const Pad& p = pads_[id];
    in.setAxis("Joystick_X", static_cast<float>(p.right) - static_cast<float>(p.left));
    in.setAxis("Joystick_Y", static_cast<float>(p.up) - static_cast<float>(p.down));
}

namespace {
// Sticks rest a little off centre; below this they read 0, above it they rescale to reach 1.
constexpr float kStickDeadZone = 0.12f;

float stickValue(Sint16 raw) {
    // SDL's range is -32768 to 32767, so the lowest value would fall just past -1 without the
    // clamp.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    const float m = std::abs(v);
    if (m < kStickDeadZone) return 0.0f;
    // Starting from the edge of the dead zone avoids a jump there: a raw 16384 is about 0.5 and
    // gives (0.5 - 0.12) / 0.88, about 0.43, with the sign put back.
    return std::copysign((m - kStickDeadZone) / (1.0f - kStickDeadZone), v);
}

// Face buttons by position (top, right, bottom, left), then shoulders and the small ones.
int padButtonIndex(Uint8 b) {
    // 6 and 7 are missing here because padAxis gives them to the triggers. A button without an
    // index gives -1, which padButton drops.
    switch (b) {
        case SDL_CONTROLLER_BUTTON_Y:
            return 0;
        case SDL_CONTROLLER_BUTTON_B:
            return 1;
        case SDL_CONTROLLER_BUTTON_A:
            return 2;
        case SDL_CONTROLLER_BUTTON_X:
            return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return 5;
        case SDL_CONTROLLER_BUTTON_BACK:
            return 8;
        case SDL_CONTROLLER_BUTTON_START:
            return 9;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return 10;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return 11;
        default:
            return -1;
    }
}
}  // namespace

AppRequest SdlEventTranslator::handle(const SDL_Event& e, Input& in) {
    // Read before the event is handled, so that a change can be told from a repeat: the second of
    // two background events leaves the state as it was and asks for nothing.
    const bool wasPaused = paused();
    AppRequest request = AppRequest::None;
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return AppRequest::Quit;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            appEvent(e.type, in);
            break;
        case SDL_WINDOWEVENT:
            request = windowEvent(e.window, in);
            break;
        case SDL_MOUSEMOTION:
            mouseMotion(e.motion, in);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouseButton(e.button, in);
            break;
        case SDL_MOUSEWHEEL:
            mouseWheel(e.wheel, in);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            touchEvent(e.tfinger, in);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            request = keyEvent(e.key, in);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            padAdded(e.cdevice);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            padRemoved(e.cdevice, in);
            break;
        case SDL_CONTROLLERAXISMOTION:
            padAxis(e.caxis, in);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(e.cbutton, in);
            break;
        case SDL_SENSORUPDATE:
            sensorEvent(e.sensor, in);
            break;
        default:
            break;
    }
    // Only lifecycle events move the pause, and those ask for nothing else.
    return request == AppRequest::None && paused() != wasPaused ? AppRequest::PauseChanged
                                                                : request;
}

// The "will" and "did" events are treated alike, so the first to arrive already switches the state
// and releases what is held.
void SdlEventTranslator::appEvent(Uint32 type, Input& in) {
    background_ = type == SDL_APP_WILLENTERBACKGROUND || type == SDL_APP_DIDENTERBACKGROUND;
    if (background_) releaseEverything(in);
}

AppRequest SdlEventTranslator::windowEvent(const SDL_WindowEvent& w, Input& in) {
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return AppRequest::Quit;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimized_ = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            releaseEverything(in);  // its key-ups go to another window
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The request carries no size; conversions go on using the old one until setSizes is
        // called.
        case SDL_WINDOWEVENT_RESIZED:
            return AppRequest::Resized;
        default:
            break;
    }
    return AppRequest::None;
}

void SdlEventTranslator::mouseMotion(const SDL_MouseMotionEvent& m, Input& in) {
    if (m.which == SDL_TOUCH_MOUSEID) return;  // a touch's echo
    in.mouseMoveTo(windowToPixels(static_cast<float>(m.x), static_cast<float>(m.y)));
}

void SdlEventTranslator::mouseButton(const SDL_MouseButtonEvent& m, Input& in) {
    if (m.which == SDL_TOUCH_MOUSEID) return;
    // SDL numbers the middle button 2 and the right one 3; here right is 1 and middle is 2.
    const int b = m.button == SDL_BUTTON_LEFT     ? 0
                  : m.button == SDL_BUTTON_RIGHT  ? 1
                  : m.button == SDL_BUTTON_MIDDLE ? 2
                                                  : -1;
    // The pointer moves first, so that the press or release happens where the event says. Extra
    // side buttons still move it but press nothing.
    in.mouseMoveTo(windowToPixels(static_cast<float>(m.x), static_cast<float>(m.y)));
    if (b < 0) return;
    const bool down = m.type == SDL_MOUSEBUTTONDOWN;
    heldButtons_[static_cast<size_t>(b)] = down;
    in.mouseButton(b, down);
}

void SdlEventTranslator::mouseWheel(const SDL_MouseWheelEvent& m, Input& in) {
    if (m.which == SDL_TOUCH_MOUSEID) return;
    // The precise value carries the part notches of smooth wheels and touchpads; at zero the whole
    // count is used.
    float notches = m.preciseY != 0.0f ? m.preciseY : static_cast<float>(m.y);
    // A flipped wheel reports the opposite sign, so negating it gives the same direction for
    // either setting.
    if (m.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    in.mouseWheel(notches);
}

void SdlEventTranslator::touchEvent(const SDL_TouchFingerEvent& f, Input& in) {
    if (f.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse's echo
    // Finger ids are told apart within their touch device, so the key needs both.
    const auto key = std::make_pair(f.touchId, f.fingerId);
    // SDL gives touches as fractions of the window, not in window units, so they scale straight to
    // the drawable: (0.5, 0.25) on 1080x1920 becomes (540, 1440).
    const glm::vec2 px(f.x * static_cast<float>(drawableW_),
                       (1.0f - f.y) * static_cast<float>(drawableH_));
    auto it = fingers_.find(key);
    if (f.type == SDL_FINGERUP) {
        // A lift with no recorded press, such as one after releaseEverything, has nothing to end.
        if (it == fingers_.end()) return;
        // The final position goes in before the release, so that the touch ends where the finger
        // left.
        in.touchMove(it->second, px);
        in.touchUp(it->second);
        fingers_.erase(it);
    } else if (it == fingers_.end()) {
        // The lowest id no finger holds: ids are press order, and reused once free.
        int id = 0;
        // With ids 0 and 2 held, 0 is taken and 1 is free, so the new finger gets 1. Few fingers
        // are down at once, so the repeated search costs little.
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [&](const auto& held) { return held.second == id; }))
            ++id;
        fingers_[key] = id;
        in.touchDown(id, px);
    } else {
        in.touchMove(it->second, px);
    }
}

AppRequest SdlEventTranslator::keyEvent(const SDL_KeyboardEvent& k, Input& in) {
    // Auto-repeat would otherwise send further presses and add the key to heldKeys_ again.
    if (k.repeat) return AppRequest::None;
    const bool down = k.type == SDL_KEYDOWN;
    // Escape goes down as Escape and Back, and both are recorded for release. Return and keypad
    // Enter share one Key, so releasing either removes every record of it.
    for (Key key : keysFor(k.keysym.sym)) {
        in.key(key, down);
        if (down)
            heldKeys_.push_back(key);
        else
            heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), key), heldKeys_.end());
    }
    // F11 reaches Input as a key as well; the request comes on the press alone, so one stroke
    // toggles once.
    return down && k.keysym.sym == SDLK_F11 ? AppRequest::ToggleFullscreen : AppRequest::None;
}

void SdlEventTranslator::padAdded(const SDL_ControllerDeviceEvent& d) {
    // In an added event "which" is a device index, while in the removed event and the button and
    // axis events it is an instance id.
    if (!SDL_IsGameController(d.which)) return;
    SDL_GameController* c = SDL_GameControllerOpen(d.which);
    if (!c) return;
    // Pads are stored by instance id, since a device index can shift when another pad comes or
    // goes.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    Pad& pad = pads_[id];
    if (pad.controller) {
        // SDL counts opens of the same controller, so this close gives back the extra one and the
        // stored handle stays valid.
        SDL_GameControllerClose(c);  // already open: SDL announces pads present at start too
        return;
    }
    pad.controller = c;
    const char* name = SDL_GameControllerName(c);
    log(std::string("GAMEPAD: connected ") + (name ? name : "?"));
}

// An unplugged pad sends no more events, so its held buttons are released and the axes centred
// here. The axis names are shared by all pads, so another pad's stick also reads 0 until its next
// event.
void SdlEventTranslator::padRemoved(const SDL_ControllerDeviceEvent& d, Input& in) {
    auto it = pads_.find(d.which);
    if (it == pads_.end()) return;
    Pad& pad = it->second;
    for (size_t b = 0; b < pad.buttons.size(); ++b)
        if (pad.buttons[b]) in.key(joystickButton(static_cast<int>(b)), false);
    for (const char* axis :
         {"Stick1_X", "Stick1_Y", "Stick2_X", "Stick2_Y", "Joystick_X", "Joystick_Y"})
        in.setAxis(axis, 0.0f);
    // The handle is closed before the entry goes, because the entry holds the pointer to it.
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    pads_.erase(it);
    log("GAMEPAD: disconnected");
}

void SdlEventTranslator::padAxis(const SDL_ControllerAxisEvent& a, Input& in) {
    Pad& pad = pads_[a.which];
    switch (a.axis) {
        // SDL's y grows downwards; ours grows up.
        case SDL_CONTROLLER_AXIS_LEFTX:
            in.setAxis("Stick1_X", stickValue(a.value));
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            in.setAxis("Stick1_Y", -stickValue(a.value));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            in.setAxis("Stick2_X", stickValue(a.value));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            in.setAxis("Stick2_Y", -stickValue(a.value));
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            const bool left = a.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
            // Triggers run from 0 to 32767, so pressed starts at 16384, just over half.
            // setPadButton then lets through the crossings alone.
            const bool pressed = static_cast<float>(a.value) / 32767.0f > 0.5f;
            (left ? pad.triggerL : pad.triggerR) = pressed;
            setPadButton(a.which, left ? 6 : 7, pressed, in);
            break;
        }
        default:
            break;
    }
}

void SdlEventTranslator::padButton(const SDL_ControllerButtonEvent& b, Input& in) {
    const bool down = b.type == SDL_CONTROLLERBUTTONDOWN;
    // An event names one direction, so the four are kept per pad and updateDpad works out both
    // axes from them.
    Pad& pad = pads_[b.which];
    switch (b.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            pad.up = down;
            updateDpad(b.which, in);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            pad.down = down;
            updateDpad(b.which, in);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            pad.left = down;
            updateDpad(b.which, in);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            pad.right = down;
            updateDpad(b.which, in);
            break;
        default: {
            const int index = padButtonIndex(b.button);
            if (index >= 0) setPadButton(b.which, index, down, in);
        }
    }
}

void SdlEventTranslator::sensorEvent(const SDL_SensorEvent& s, Input& in) {
    // Other sensors, such as a gyroscope, report through the same event, and their numbers are no
    // acceleration. SDL's are in metres per second squared; dividing by standard gravity makes 1
    // mean one g.
    if (std::find(accelerometers_.begin(), accelerometers_.end(), s.which) == accelerometers_.end())
        return;
    // SDL reports the push that holds the device up; we give the pull of gravity, so a phone held
    // upright reads (0, -1, 0) and one lying face up (0, 0, -1).
    in.setAcceleration(-glm::vec3(s.data[0], s.data[1], s.data[2]) / SDL_STANDARD_GRAVITY);
}

// Closes the pads without sending releases, unlike padRemoved. It has to run while SDL's
// controller subsystem is still up; a second call finds no pads and does nothing.
void SdlEventTranslator::closeDevices() {
    for (auto& [id, pad] : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    pads_.clear();
}

}  // namespace engine::platform
