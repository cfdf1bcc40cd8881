/*
 * Collects device events into pending fields and, once per frame, turns them into the state that
 * game code reads. Feeding calls first hand the raw event to the tap, if one is set, then update
 * the pending mouse, button, key and touch data; screen size and named axes change at once
 * instead. beginFrame() publishes the pending data and clears the edges it has shown, so the
 * getters give the same button, key and touch answers until it runs again. Key names from text are
 * parsed here too.
 */
#include "engine/input.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine {

Input& input() {
    static Input in;
    return in;
}

namespace {
// Index into the key arrays, which hold 600 entries, or -1. Key::None (0) counts as no key, so it
// can be neither pressed nor read.
int keyIndex(Key k) {
    const int i = static_cast<int>(k);
    return (i > 0 && i < 600) ? i : -1;
}
std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which
    // bytes above 127 may be.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

Key keyFromName(std::string_view name) {
    // A single character is its own key code, as the enum uses ASCII values: "G" becomes 'g',
    // which is Key::G. Longer names go through the table below.
    if (name.size() == 1) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '=' ||
            c == ' ')
            return static_cast<Key>(c);
        return Key::None;
    }
    const std::string n = lower(name);
    struct Named {
        const char* name;
        Key key;
    };
    static const Named table[] = {
        {"escape", Key::Escape},
        {"esc", Key::Escape},
        {"back", Key::Back},
        {"space", Key::Space},
        {"return", Key::Return},
        {"enter", Key::Return},
        {"tab", Key::Tab},
        {"backspace", Key::Backspace},
        {"up", Key::UpArrow},
        {"uparrow", Key::UpArrow},
        {"down", Key::DownArrow},
        {"downarrow", Key::DownArrow},
        {"left", Key::LeftArrow},
        {"leftarrow", Key::LeftArrow},
        {"right", Key::RightArrow},
        {"rightarrow", Key::RightArrow},
        {"plus", Key::Plus},
        {"minus", Key::Minus},
        {"equals", Key::Equals},
        {"keypadplus", Key::KeypadPlus},
        {"keypadminus", Key::KeypadMinus},
        {"leftshift", Key::LeftShift},
        {"rightshift", Key::RightShift},
        {"leftcontrol", Key::LeftControl},
        {"f11", Key::F11},
        {"home", Key::Home},
    };
    for (const auto& e : table)
        if (n == e.name) return e.key;
    const std::string prefix = "joystick button ";
    if (n.rfind(prefix, 0) == 0) {
        const std::string num = n.substr(prefix.size());
        // Two digits at most, so std::stoi can neither throw nor overflow. "joystick button 3"
        // gives 512 + 3 = 515, while "joystick button 20" falls through to None.
        if (!num.empty() && num.size() <= 2 &&
            std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const int b = std::stoi(num);
            if (b <= 19) return joystickButton(b);
        }
    }
    return Key::None;
}

bool Input::getMouseButtonDown(int b) const {
    return b >= 0 && b < kButtons && buttonDown_[b];
}
bool Input::getMouseButton(int b) const {
    return b >= 0 && b < kButtons && buttonHeld_[b];
}
bool Input::getMouseButtonUp(int b) const {
    return b >= 0 && b < kButtons && buttonUp_[b];
}

float Input::getAxis(std::string_view name) const {
    // The three mouse names are answered before the map, so a value stored under one of them with
    // setAxis() is not what this returns.
    if (name == "Mouse X") return mouseDelta_.x * 0.1f;
    if (name == "Mouse Y") return mouseDelta_.y * 0.1f;
    if (name == "Mouse ScrollWheel") return wheel_ * 0.1f;
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

bool Input::getKeyDown(Key k) const {
    const int i = keyIndex(k);
    return i >= 0 && keyDown_[i];
}
bool Input::getKey(Key k) const {
    const int i = keyIndex(k);
    return i >= 0 && keyHeld_[i];
}
bool Input::getKeyUp(Key k) const {
    const int i = keyIndex(k);
    return i >= 0 && keyUp_[i];
}

void Input::setScreenSize(int w, int h) {
    // The tap gets the size as it was fed, before the clamp to at least 1 pixel. The height
    // travels in v.x because the event has one integer field.
    if (tap_) tap_({FedEvent::Kind::ScreenSize, w, false, {float(h), 0, 0}, {}});
    screenWidth_ = std::max(1, w);
    screenHeight_ = std::max(1, h);
}

void Input::mouseMoveTo(glm::vec2 p) {
    if (tap_) tap_({FedEvent::Kind::MouseMove, 0, false, {p, 0}, {}});
    // Just the latest position is kept; beginFrame() derives the motion from it, however many
    // moves came in between.
    pendingMouse_ = p;
}

void Input::mouseButton(int b, bool down) {
    if (tap_) tap_({FedEvent::Kind::MouseButton, b, down, {}, {}});
    if (b < 0 || b >= kButtons) return;
    // An edge is queued only when the held state really changes, so a repeated down from the
    // device makes no second press.
    if (down && !pendingHeld_[b]) pendingPressed_[b] = true;
    if (!down && pendingHeld_[b]) pendingReleased_[b] = true;
    pendingHeld_[b] = down;
}

void Input::mouseWheel(float notches) {
    if (tap_) tap_({FedEvent::Kind::Wheel, 0, false, {notches, 0, 0}, {}});
    pendingWheel_ += notches;
}

void Input::touchDown(int fingerId, glm::vec2 p) {
    if (tap_) tap_({FedEvent::Kind::TouchDown, fingerId, false, {p, 0}, {}});
    for (auto& t : pendingTouches_) {
        // An entry whose finger has lifted doesn't match, so the same id touching again before the
        // frame gets a new entry and the old one can still report its end.
        if (t.fingerId == fingerId && t.down) {  // a repeated down is a move
            t.position = p;
            t.moved = true;
            return;
        }
    }
    pendingTouches_.push_back({fingerId, p, true, true, false, false, false});
}

void Input::touchMove(int fingerId, glm::vec2 p) {
    if (tap_) tap_({FedEvent::Kind::TouchMove, fingerId, false, {p, 0}, {}});
    for (auto& t : pendingTouches_) {
        if (t.fingerId == fingerId && t.down) {
            // Once set, the flag lasts until the next frame, even if the finger returns to where
            // it started.
            t.moved = t.moved || t.position != p;
            t.position = p;
            return;
        }
    }
}

void Input::touchUp(int fingerId, bool cancelled) {
    if (tap_) tap_({FedEvent::Kind::TouchUp, fingerId, cancelled, {}, {}});
    for (auto& t : pendingTouches_) {
        if (t.fingerId == fingerId && t.down) {
            // The entry stays in the list, as beginFrame() has yet to show the end and removes it
            // afterwards.
            t.down = false;
            t.ended = true;
            t.cancelled = cancelled;
            return;
        }
    }
}

void Input::key(Key k, bool down) {
    if (tap_) tap_({FedEvent::Kind::Key, static_cast<int>(k), down, {}, {}});
    const int i = keyIndex(k);
    if (i < 0) return;
    if (down && !pendingKeyHeld_[i]) pendingKeyPressed_[i] = true;
    if (!down && pendingKeyHeld_[i]) pendingKeyReleased_[i] = true;
    pendingKeyHeld_[i] = down;
}

void Input::setAxis(const std::string& name, float value) {
    if (tap_) tap_({FedEvent::Kind::Axis, 0, false, {value, 0, 0}, name});
    axes_[name] = value;
}

void Input::beginFrame() {
    // Touches: a touch that began and ended between two frames shows its begin now and its
    // end on the next frame, so no reader misses either edge.
    std::vector<Touch> next;
    for (auto& p : pendingTouches_) {
        Touch t;
        t.fingerId = p.fingerId;
        glm::vec2 previous = p.position;
        // Last frame's touches supply the old position, which is why touches_ is replaced only
        // after the loop. A finger not listed there keeps a delta of zero.
        for (const auto& old : touches_)
            if (old.fingerId == p.fingerId) previous = old.position;
        t.position = p.position;
        t.deltaPosition = p.position - previous;
        if (p.began) {
            // `ended` is left set here: a quick tap shows Began in this frame and Ended or
            // Canceled in the next.
            t.phase = TouchPhase::Began;
            t.deltaPosition = glm::vec2(0.0f);
            p.began = false;
        } else if (p.ended) {
            t.phase = p.cancelled ? TouchPhase::Canceled : TouchPhase::Ended;
            p.ended = false;
        } else {
            t.phase = p.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        p.moved = false;
        next.push_back(t);
    }
    touches_ = std::move(next);
    // Drops touches whose end has just been shown. One that began and ended since the last frame
    // still has `ended` set and survives one more round.
    pendingTouches_.erase(std::remove_if(pendingTouches_.begin(), pendingTouches_.end(),
                                         [](const PendingTouch& p) { return !p.down && !p.ended; }),
                          pendingTouches_.end());

    // Buttons and keys: a press and release between frames become a press now, release next.
    auto edges = [](bool* heldOut, bool* downOut, bool* upOut, bool* pHeld, bool* pPressed,
                    bool* pReleased, int n) {
        // Most frames nothing was pressed or released: what is held stays held, no edge shows.
        if (std::none_of(pPressed, pPressed + n, [](bool b) { return b; }) &&
            std::none_of(pReleased, pReleased + n, [](bool b) { return b; })) {
            std::copy(pHeld, pHeld + n, heldOut);
            // Last frame's edges must be cleared even when nothing happened, or a key would read
            // as just pressed for many frames.
            std::fill(downOut, downOut + n, false);
            std::fill(upOut, upOut + n, false);
            return;
        }
        for (int i = 0; i < n; ++i) {
            downOut[i] = pPressed[i];
            // A key tapped between frames reads down and held in this frame, with no release; the
            // next frame finds only the queued release and reads up and not held.
            if (pPressed[i] && pReleased[i] && !pHeld[i]) {
                heldOut[i] = true;
                upOut[i] = false;
                pPressed[i] = false;  // release stays queued for the next frame
                continue;
            }
            heldOut[i] = pHeld[i];
            upOut[i] = pReleased[i];
            pPressed[i] = false;
            pReleased[i] = false;
        }
    };
    edges(buttonHeld_, buttonDown_, buttonUp_, pendingHeld_, pendingPressed_, pendingReleased_,
          kButtons);
    edges(keyHeld_, keyDown_, keyUp_, pendingKeyHeld_, pendingKeyPressed_, pendingKeyReleased_,
          kKeys);

    // The delta has to be taken before lastFrameMouse_ moves on, or it would be zero.
    mouseDelta_ = pendingMouse_ - lastFrameMouse_;
    lastFrameMouse_ = pendingMouse_;
    mousePosition_ = pendingMouse_;
    wheel_ = pendingWheel_;
    pendingWheel_ = 0.0f;
}

void Input::reset() {
    const int w = screenWidth_, h = screenHeight_;
    // Assigning a fresh Input wipes every member, so the tap and the screen size are set aside and
    // put back. Without that a recorder would stop receiving events after a reset.
    auto tap = std::move(tap_);
    *this = Input();
    screenWidth_ = w;
    screenHeight_ = h;
    tap_ = std::move(tap);
}

}  // namespace engine
