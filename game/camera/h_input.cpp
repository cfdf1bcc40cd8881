#include "game/camera/h_input.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/camera/h_camera.h"
#include "game/camera/h_math.h"

namespace {

constexpr float kMoveThreshold = 0.02f;  // screen widths before a press counts as a drag
constexpr float kDoubleTapWindow = 0.7f;
constexpr float kDoubleTapReach = 0.05f;
constexpr float kTiltDeadZone = 0.15f;

H_camera* currentController() {
    return H_camera::CurCamera.get().get();
}

}  // namespace

void H_input::Hide_Cursor() {
    engine::input().setCursorVisible(false);
    HideCursor = true;
}

void H_input::Show_Cursor() {
    if (!singletone.get()) {
        if (engine::GameObject* core = engine::find("H_core"))
            singletone = engine::Ref<H_input>(core->getComponent<H_input>());
    }
    HideCursor = false;
    const H_input* self = singletone.get().get();
    if (!self || !self->Use_Own_Cursor) engine::input().setCursorVisible(true);
}

void H_input::Set_Use_Accelerometr(bool Set) {
    engine::prefs().setInt("Acceler", Set ? 1 : 0);
    Use_Accelerometr = Set;
    if (!Set) Accelerometr_Tilt = 0.0f;
}

void H_input::Toggle_Use_Accelerometr() {
    Set_Use_Accelerometr(!Use_Accelerometr);
}

glm::vec2 H_input::ownCursorTopLeft() const {
    const auto& in = engine::input();
    return {in.mousePosition().x, float(in.screenHeight()) - in.mousePosition().y};
}

void H_input::awake() {
    singletone = engine::Ref<H_input>(this);
    engine::input().setCursorVisible(!Use_Own_Cursor);
    Use_Own_Cursor = false;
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
    H_camera* controller = currentController();
    engine::Camera* cam = controller ? controller->camera() : nullptr;
    if (!cam) return;
    const engine::Ray ray = cam->screenPointToRay(engine::input().mousePosition());
    const Plane& plane = intersPlane.get();
    const float facing = glm::dot(plane.normal, ray.direction);
    if (std::fabs(facing) < 1e-6f) return;
    const float t = glm::dot(plane.normal, plane.point - ray.origin) / facing;
    if (t > 0.0f) PlaneIntersect[i] = ray.at(t);
}

void H_input::lateUpdate() {
    const auto& in = engine::input();

    DivMultiplayer = 1.0f / float(in.screenWidth());
    OverGui = engine::ui().pointerOverUi();

    const double now = engine::time().realtimeSinceStartup;
    TF = float(now - PrevTime);
    PrevTime = engine::time().realtimeSinceStartup;
    if (TF > 0.05f)
        TF = 0.05f;
    else if (TF < 0.001f)
        TF = 0.001f;

    const glm::vec2 mouse = in.mousePosition() * DivMultiplayer.get();
    Mouse_Move_delta = mouse - MMcoord.get();
    MMcoord = mouse;

    DoubleClickTap = false;
    if (dbltaptimer > 0.0f) {
        dbltaptimer -= TF.get();
        if (dbltaptimer <= 0.0f) dbltaptimer = 0.0f;
    }

    for (int i = 0; i < 2; ++i) {
        const engine::Touch* touch = nullptr;
        if (i < in.touchCount()) {
            const engine::Touch& t = in.getTouch(i);
            if (t.fingerId == 1) {
                Moving[1] = false;
                Click[1] = false;
            }
            if (t.fingerId < 3) touch = &t;
        }
        Click[i] = false;
        if (touch) {
            const auto phase = touch->phase;
            Down[i] = phase == engine::TouchPhase::Began;
            Downed[i] =
                phase == engine::TouchPhase::Moved || phase == engine::TouchPhase::Stationary;
            Up[i] = phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled;
            coord[i] = touch->position * DivMultiplayer.get();
        } else {
            Down[i] = in.getMouseButtonDown(i);
            Downed[i] = in.getMouseButton(i);
            Up[i] = in.getMouseButtonUp(i);
            coord[i] = in.mousePosition() * DivMultiplayer.get();
        }

        if (Down[i]) {
            OnGui = engine::ui().pointerOverUi();
            Downed[i] = false;
            if (i == 0) {
                const glm::vec2 first = DblTapFirst.get(), here = coord[0];
                if (dbltaptimer <= 0.0f) {
                    dbltaptimer = kDoubleTapWindow;
                    DblTapFirst = here;
                } else if (std::fabs(first.x - here.x) < kDoubleTapReach &&
                           std::fabs(first.y - here.y) < kDoubleTapReach) {
                    dbltaptimer = 0.0f;
                    DoubleClickTap = true;
                } else {
                    DblTapFirst = here;
                    dbltaptimer = kDoubleTapWindow;
                }
            }
            start[i] = coord[i];
            prevframe[i] = coord[i];
            delta[i] = glm::vec2(0.0f);
            Frame_delta[i] = glm::vec2(0.0f);
            Moving[i] = false;
            Click[i] = false;
            updatePlanePoint(i);
        } else if (Downed[i]) {
            delta[i] = start[i] - coord[i];
            Frame_delta[i] = coord[i] - prevframe[i];
            prevframe[i] = coord[i];
            updatePlanePoint(i);
            if (!Moving[i] &&
                (std::fabs(delta[i].x) > kMoveThreshold || std::fabs(delta[i].y) > kMoveThreshold))
                Moving[i] = true;
        } else if (Up[i]) {
            if (!Moving[i]) {
                Click[i] = true;
                final[i] = coord[i];
            }
            Moving[i] = false;
            Downed[i] = false;
        }
    }

    // The first finger lifts while the second stays: slot 0 carries on with the second finger,
    // which is first in the touch list from the next frame on.
    if (Up[0] && in.touchCount() > 0 && Downed[1]) {
        start[0] = start[1];
        delta[0] = start[1] - coord[1];
        Frame_delta[0] = coord[1] - prevframe[1];
        prevframe[0] = coord[1];
    }

    H_camera* controller = currentController();
    const bool canZoom = controller && !controller->LockCameraControl;

    if (canZoom) {
        const float wheel = in.getAxis("Mouse ScrollWheel") * controller->Zoom_speed;
        controller->Zoom += Invert_Zoom ? wheel : -wheel;
    }

    if (in.touchCount() > 0) {
        if (Down[1]) RememberTouchesDst = H_math::FindDistance2D(coord[0], coord[1]);
        if (Downed[0] && Downed[1]) {
            const float d = H_math::FindDistance2D(coord[0], coord[1]);
            if (canZoom)
                controller->Zoom += (RememberTouchesDst - d) * (Invert_Zoom ? -1.5f : 1.5f) *
                                    controller->Zoom_speed;
            RememberTouchesDst = d;
        }
    }

    if (Use_Accelerometr) {
        const float a = 2.0f * in.acceleration().x;
        Accelerometr_Tilt = std::fabs(a) > kTiltDeadZone ? std::clamp(a, -1.0f, 1.0f) : 0.0f;
    }
}
