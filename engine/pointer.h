// The pointer's one owner. Once a frame, after the input poll and before the UI's presses,
// touches and mouse buttons become gestures (press, hold, drag, click, double tap, pinch), and each
// gesture is handed to one owner in capture order: the UI, then something held in hand, then the
// camera. The owner is fixed at the press and kept until the release; nobody else sees that
// gesture.
#pragma once

#include <glm/vec2.hpp>
#include <map>

namespace engine {

// In capture order.
enum class PointerOwner {
    None,    // no gesture
    Ui,      // pressed on a widget that takes the pointer
    Hand,    // something the player carries with the pointer (a piece in hand)
    Camera,  // everything else
};

// One pointer's gesture. Positions are pixels from the bottom-left corner.
struct Gesture {
    int fingerId = -1;  // the touch's id; -1 for a mouse button
    // A finger, not a mouse: what it carries must stand clear of it to be seen.
    bool touch = false;
    PointerOwner owner = PointerOwner::None;
    bool pressed = false;    // went down this frame
    bool held = false;       // down now, the press frame included
    bool released = false;   // went up this frame
    bool moving = false;     // strayed past the drag threshold since the press
    bool click = false;      // released this frame without ever moving
    bool doubleTap = false;  // this press is the second of a quick pair (first pointer only)
    glm::vec2 position{0.0f};
    glm::vec2 start{0.0f};     // where it was pressed
    glm::vec2 previous{0.0f};  // where it was on the frame before
};

// Two touches held together, from the frame after the later one's press.
struct Pinch {
    bool active = false;
    PointerOwner owner = PointerOwner::None;  // both touches' owner; None when they differ
    float distance = 0.0f;                    // pixels between the two touches now
    float change = 0.0f;                      // since the frame before; spreading is positive
};

class PointerSystem {
  public:
    // A press that strays this far (screen widths, on either axis) is a drag, not a click.
    static constexpr float kDragThreshold = 0.02f;
    // A second press this soon (seconds of real time) and this near (screen widths) to the
    // first is a double tap.
    static constexpr float kDoubleTapWindow = 0.7f;
    static constexpr float kDoubleTapReach = 0.05f;

    // Slot 0: the first touch, else the left mouse button; slot 1: the second touch, else the
    // right button. A finger keeps its gesture when it moves up a slot.
    const Gesture& slot(int i) const;
    const Pinch& pinch() const { return pinch_; }
    // Whether `who` has a gesture that is still down.
    bool holding(PointerOwner who) const;

    // Takes a slot's gesture for `who`. Only on the press frame, so a pressed widget may pass
    // its gesture on (a slot hands its press to the piece it spawns); after that the owner is
    // fixed until the release. Returns whether `who` owns the gesture.
    bool capture(int slot, PointerOwner who);

    // Called by the frame after the input poll and the pending starts, before the UI's presses.
    void update();

  private:
    void track(Gesture& g, bool pressed, bool held, bool released, glm::vec2 position,
               float screenWidth);
    PointerOwner ownerAt(glm::vec2 position) const;
    Gesture& slotMutable(int i);

    std::map<int, Gesture> touches_;  // by finger id
    Gesture mouse_[2];
    Gesture none_;
    Pinch pinch_;
    float pinchDistance_ = 0.0f;  // at the last frame both touches were down
    double lastRealTime_ = 0.0;
    float doubleTapTimer_ = 0.0f;
    glm::vec2 doubleTapFirst_{0.0f};
};

PointerSystem& pointer();

}  // namespace engine
