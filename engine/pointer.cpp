/*
 * Turns touches and mouse buttons into gestures and settles who owns each. Every update first
 * drops the gestures of fingers no longer listed, then runs each touch and both buttons through
 * track(), and only then works out the double tap and the pinch, which rely on this frame's
 * positions and flags. An owner is chosen at the press, and capture() can change it only while
 * that press is fresh. Readers go through slot(), which puts touches ahead of the mouse.
 */
#include "engine/pointer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace engine {

PointerSystem& pointer() {
    return Engine::current().pointer();
}

const Gesture& PointerSystem::slot(int i) const {
    if (i < 0 || i > 1) return none_;
    const auto& in = input();
    // With one finger down, slot 0 is that finger and slot 1 is still the right mouse button. A
    // touch that update() hasn't tracked yet reads as the empty gesture.
    if (i < in.touchCount()) {
        auto it = touches_.find(in.getTouch(i).fingerId);
        return it == touches_.end() ? none_ : it->second;
    }
    return mouse_[i];
}

Gesture& PointerSystem::slotMutable(int i) {
    // May return the shared none_, which has to stay blank: a caller that writes must rule it out
    // first, as capture() does.
    return const_cast<Gesture&>(slot(i));
}

bool PointerSystem::holding(PointerOwner who) const {
    for (const auto& [id, g] : touches_)
        if (g.held && g.owner == who) return true;
    for (const Gesture& g : mouse_)
        if (g.held && g.owner == who) return true;
    return false;
}

bool PointerSystem::capture(int i, PointerOwner who) {
    Gesture& g = slotMutable(i);
    if (&g == &none_) return false;
    if (g.pressed && g.held) g.owner = who;
    // Also true on later frames when `who` already owns the gesture, so asking again is harmless.
    return g.owner == who;
}

PointerOwner PointerSystem::ownerAt(glm::vec2 position) const {
    // The UI is asked first, so a widget still gets a second finger's press while a piece is in
    // hand.
    if (ui().takesPointer(position)) return PointerOwner::Ui;
    // A piece already in hand takes the other fingers too, so they cannot turn the view under it.
    if (holding(PointerOwner::Hand)) return PointerOwner::Hand;
    return PointerOwner::Camera;
}

void PointerSystem::track(Gesture& g, bool pressed, bool held, bool released, glm::vec2 position,
                          float screenWidth) {
    // The release frame still belongs to the owner; the frame after, the gesture is over.
    if (!g.held && !pressed) g.owner = PointerOwner::None;
    g.pressed = pressed;
    g.held = held;
    g.released = released;
    g.click = false;
    g.doubleTap = false;
    // Must run before `position` is overwritten. On a press it is set again below, so the jump
    // from the last gesture's end doesn't look like movement.
    g.previous = g.position;
    g.position = position;
    if (pressed) {
        g.start = g.previous = position;
        g.moving = false;
        // Cleared first, or the last gesture's owner would count as one still holding.
        g.owner = PointerOwner::None;
        g.owner = ownerAt(position);
    } else if (held) {
        const glm::vec2 d = g.start - position;
        const float reach = kDragThreshold * screenWidth;
        // Each axis is tested alone: on a screen 1000 pixels wide the reach is 20, so a move of
        // (21, 0) is a drag and (15, 15) is not. Once set, the flag stays until the release, even
        // if the pointer comes back.
        if (std::fabs(d.x) > reach || std::fabs(d.y) > reach) g.moving = true;
    } else if (released) {
        g.click = !g.moving;
        g.moving = false;
    }
}

void PointerSystem::update() {
    const auto& in = input();
    const float width = static_cast<float>(in.screenWidth());

    // Real time, so a slowed or paused game still knows a quick pair of taps.
    const double now = time().realtimeSinceStartup;
    // The clamp keeps a stall from eating the double-tap window: a two-second hitch takes only
    // 0.05 off the 0.7 seconds.
    const float realDelta = std::clamp(static_cast<float>(now - lastRealTime_), 0.001f, 0.05f);
    lastRealTime_ = now;
    if (doubleTapTimer_ > 0.0f) doubleTapTimer_ = std::max(0.0f, doubleTapTimer_ - realDelta);

    for (auto it = touches_.begin(); it != touches_.end();) {
        const bool listed = std::any_of(in.touches().begin(), in.touches().end(),
                                        [&](const Touch& t) { return t.fingerId == it->first; });
        it = listed ? std::next(it) : touches_.erase(it);
    }
    for (const Touch& t : in.touches()) {
        const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // Creates the gesture on a finger's first frame; later frames find the same one by id,
        // whatever its place in the touch list.
        Gesture& g = touches_[t.fingerId];
        g.fingerId = t.fingerId;
        g.touch = true;
        track(g, t.phase == TouchPhase::Began, !ended, ended, t.position, width);
    }
    for (int b = 0; b < 2; ++b)
        track(mouse_[b], in.getMouseButtonDown(b), in.getMouseButton(b), in.getMouseButtonUp(b),
              in.mousePosition(), width);

    // Fetched after tracking, so a new finger is already in the map and this can't be none_.
    Gesture& first = slotMutable(0);
    if (first.pressed) {
        const float reach = kDoubleTapReach * width;
        const glm::vec2 d = doubleTapFirst_ - first.position;
        if (doubleTapTimer_ > 0.0f && std::fabs(d.x) < reach && std::fabs(d.y) < reach) {
            // A completed pair closes the window: a third tap starts a new pair.
            doubleTapTimer_ = 0.0f;
            first.doubleTap = true;
        } else {
            // A press that is too late or too far off becomes the first of a new pair. At a width
            // of 1000, it must land less than 50 pixels away on both axes to complete one.
            doubleTapTimer_ = kDoubleTapWindow;
            doubleTapFirst_ = first.position;
        }
    }

    pinch_ = Pinch{};
    if (in.touchCount() >= 2) {
        const Gesture& a = slot(0);
        const Gesture& b = slot(1);
        const float d = glm::distance(a.position, b.position);
        // The second finger's press only sets the baseline. If it lands 200 pixels away and the
        // next frame measures 230, the pinch starts with a change of 30 instead of jumping from an
        // old distance.
        if (b.pressed) pinchDistance_ = d;
        if (a.held && !a.pressed && b.held && !b.pressed) {
            pinch_.active = true;
            pinch_.owner = a.owner == b.owner ? a.owner : PointerOwner::None;
            pinch_.distance = d;
            pinch_.change = d - pinchDistance_;
            pinchDistance_ = d;
        }
    }
}

}  // namespace engine
