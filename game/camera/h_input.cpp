/*
 * Once a frame, lateUpdate turns the engine's pointer slots, wheel, pinch and acceleration into
 * class-wide state that other code polls until the next update. It sets the width scale and frame
 * time first, then fills both slots, and a press or hold also casts a ray onto the plane that
 * awake built. The cursor and accelerometer setters work on the same shared state between updates.
 */
#include "game/camera/h_input.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/pointer.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/core/profile_store.h"

namespace {

constexpr float kTiltDeadZone = 0.15f;

}  // namespace

void H_input::Hide_Cursor() {
    engine::input().setCursorVisible(false);
    HideCursor = true;
}

void H_input::Show_Cursor() {
    // The instance is looked up again when the reference is empty; if none is found, the system
    // cursor is shown.
    if (!singletone.get()) {
        if (engine::GameObject* core = engine::find("H_core"))
            singletone = engine::Ref<H_input>(core->getComponent<H_input>());
    }
    HideCursor = false;
    const H_input* self = singletone.get().get();
    if (!self || !self->Use_Own_Cursor) engine::input().setCursorVisible(true);
}

void H_input::Set_Use_Accelerometr(bool Set) {
    game::setProfile(model::ProfileKey::Acceler, Set ? 1 : 0);
    Use_Accelerometr = Set;
    // lateUpdate stops writing the tilt once this is off, so the last lean would otherwise stay in
    // force.
    if (!Set) Accelerometr_Tilt = 0.0f;
}

void H_input::Toggle_Use_Accelerometr() {
    Set_Use_Accelerometr(!Use_Accelerometr);
}

glm::vec2 H_input::ownCursorTopLeft() const {
    const auto& in = engine::input();
    // Mouse y counts up from the bottom: on a 1080-pixel-high screen, y 1000 becomes 80 from the
    // top.
    return {in.mousePosition().x, float(in.screenHeight()) - in.mousePosition().y};
}

void H_input::awake() {
    singletone = engine::Ref<H_input>(this);
    engine::input().setCursorVisible(!Use_Own_Cursor);
    Use_Own_Cursor = false;
    // Built here alone, so later changes to PlaneIntersectHeight or VerticalPlane do not move the
    // plane.
    Plane p;
    if (VerticalPlane) {
        p.normal = {0.0f, 0.0f, 1.0f};
        p.point = {0.0f, 0.0f, PlaneIntersectHeight};
    } else {
        p.normal = {0.0f, 1.0f, 0.0f};
        p.point = {0.0f, PlaneIntersectHeight, 0.0f};
    }
    intersPlane = p;
}

void H_input::updatePlanePoint(int i) {
    engine::GameObject* o = rayCamera_.get().get();
    engine::Camera* cam = o ? o->getComponent<engine::Camera>() : nullptr;
    if (!cam) return;
    const engine::Ray ray = cam->screenPointToRay(engine::input().mousePosition());
    const Plane& plane = intersPlane.get();
    const float facing = glm::dot(plane.normal, ray.direction);
    // A ray nearly parallel to the plane would divide by almost zero; the previous point stays, as
    // it does without a camera.
    if (std::fabs(facing) < 1e-6f) return;
    // From height 10 with direction y -0.5 to a plane at 0, t is -10 / -0.5 = 20; a negative t
    // lies behind the camera.
    const float t = glm::dot(plane.normal, plane.point - ray.origin) / facing;
    if (t > 0.0f) PlaneIntersect[i] = ray.at(t);
}

void H_input::lateUpdate() {
    const auto& in = engine::input();
    const auto& pointer = engine::pointer();

    // Both axes are divided by the width, so on 1920 by 1080 y reaches just 0.5625.
    DivMultiplayer = 1.0f / float(in.screenWidth());
    const float k = DivMultiplayer;
    OverGui = engine::ui().pointerOverUi();

    const double now = engine::time().realtimeSinceStartup;
    TF = float(now - PrevTime);
    PrevTime = engine::time().realtimeSinceStartup;
    // A 0.2 second hitch counts as 0.05, which limits the step of anything scaled by TF.
    if (TF > 0.05f)
        TF = 0.05f;
    else if (TF < 0.001f)
        TF = 0.001f;

    const glm::vec2 mouse = in.mousePosition() * k;
    // Must precede the store to MMcoord, or the difference would be zero.
    Mouse_Move_delta = mouse - MMcoord.get();
    MMcoord = mouse;

    DoubleClickTap = false;
    for (int i = 0; i < 2; ++i) {
        const engine::Gesture& g = pointer.slot(i);
        // The camera sees only the gestures handed to it, and no finger from the fourth on.
        const bool ours = g.owner == engine::PointerOwner::Camera && g.fingerId < 3;
        if (g.pressed) OnGui = g.owner == engine::PointerOwner::Ui;
        Click[i] = false;
        Down[i] = ours && g.pressed;
        Downed[i] = ours && g.held && !g.pressed;
        Up[i] = ours && g.released;
        coord[i] = g.position * k;

        if (Down[i]) {
            if (i == 0) DoubleClickTap = g.doubleTap;
            start[i] = coord[i];
            delta[i] = glm::vec2(0.0f);
            Frame_delta[i] = glm::vec2(0.0f);
            Moving[i] = false;
            updatePlanePoint(i);
        } else if (Downed[i]) {
            // Opposite in sign to Frame_delta: dragging from 0.5 to 0.6 gives -0.1 here.
            delta[i] = g.start * k - coord[i];
            Frame_delta[i] = coord[i] - g.previous * k;
            Moving[i] = g.moving;
            updatePlanePoint(i);
        } else if (Up[i]) {
            if (g.click) {
                Click[i] = true;
                final[i] = coord[i];
            }
            Moving[i] = false;
        }
    }

    // The first finger lifts while the second stays: slot 0 carries on with the second finger,
    // which is first in the touch list from the next frame on.
    if (Up[0] && Downed[1] && pointer.slot(1).fingerId >= 0) {
        start[0] = start[1];
        delta[0] = delta[1];
        // Slot 0 was last moved by the lifted finger, so its old step must not carry over.
        Frame_delta[0] = glm::vec2(0.0f);
    }

    // The orbit controller in charge applies these (it knows its zoom speed and lock).
    ZoomAsked z;
    z.wheel = in.getAxis("Mouse ScrollWheel");
    const engine::Pinch& pinch = pointer.pinch();
    z.pinching =
        pinch.active && pinch.owner == engine::PointerOwner::Camera && Downed[0] && Downed[1];
    if (z.pinching) z.pinch = pinch.change * k;
    Zoom_Asked = z;

    if (Use_Accelerometr) {
        const float a = 2.0f * in.acceleration().x;
        // Not rescaled past the dead zone: 0.05 doubles to 0.1 and reads 0, 0.1 gives 0.2, and 0.6
        // is capped at 1.
        Accelerometr_Tilt = std::fabs(a) > kTiltDeadZone ? std::clamp(a, -1.0f, 1.0f) : 0.0f;
    }
}
