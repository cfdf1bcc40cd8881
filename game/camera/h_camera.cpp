/*
 * Turns input into the orbit camera's view by moving a holder object and hanging the camera behind
 * it. Input changes wanted values (pan, angles, zoom), smoothed twins chase them, and only the
 * twins are written to the transforms. lateUpdate drives this once a frame in a fixed order: the
 * last off-axis turn is taken off, sway, shake, pan, rotation and zoom are worked out on the plain
 * camera, and the turn is put back. One controller at most is current; ChangeCamera moves that
 * role, and awake claims it for the first initial camera. The upside-down flag goes out through
 * H_input and camera_link.
 */
#include "game/camera/h_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/pointer.h"
#include "engine/random.h"
#include "engine/time.h"
#include "game/camera/h_gamepad.h"
#include "game/camera/h_input.h"
#include "game/camera/h_math.h"
#include "game/camera/off_axis.h"
#include "game/camera/orbit_flags.h"
#include "game/core/names.h"
#include "game/core/settings.h"

namespace {

// Callers choose one smoothing power m; H_math::Flow takes it as the pair m and m + 1.
void flow(float& v, float to, int m) {
    H_math::Flow(v, to, m, m + 1);
}

bool held(engine::Key k) {
    return engine::input().getKey(k);
}

float between(float a, float b) {
    return engine::random().range(a, b);
}

// The view is held this much farther off than promised, so rounding never brings it closer.
constexpr float kRimMargin = 0.5f;

// Whether `v` lies in (lo, hi), both ends excluded.
bool strictlyInside(float v, float lo, float hi) {
    return lo < v && v < hi;
}

// Brings the angle into the turn of the band's centre (raised past one turn), then clamps it
// and its smoothed twin to the band of half-width `value` round that centre.
void limitAngle(float& angle, float& smoothed, float dir, float value) {
    // With dir 0 and value 30 the centre d becomes 360 and the band 330 to 390. An angle of 400 is
    // lowered to 40, raised back to 400 because 360 - 40 is over 180, and clamped to 390; an angle
    // of -10 becomes 350 and stays. Without the turns, -10 would be clamped to 330 although it
    // lies inside the band.
    const float d = hmath::raiseTurns(dir, 360.0f, 360.0f, [](float v) { return v < 360.0f; });
    if (angle > 360.0f)
        angle = hmath::lowerTurns(angle, 360.0f, 360.0f, [](float v) { return v > 360.0f; });
    angle = hmath::raiseTurns(angle, 360.0f, d - 180.0f, [&](float v) { return d - v > 180.0f; });
    const float lo = d - value, hi = d + value;
    H_math::Limit(angle, lo, hi);
    H_math::Limit(smoothed, lo, hi);
}

}  // namespace

// ---------------------------------------------------------------- switching cameras

engine::Camera* H_camera::camera() const {
    return getComponent<engine::Camera>();
}

void H_camera::switchOff() {
    setEnabled(false);
    if (engine::Camera* cam = camera()) cam->setEnabled(false);
}

// Expects the camera to be enabled already: it only records the controller, points ray casts at
// this object and sets the cursor.
void H_camera::becomeCurrent() {
    CurCamera = engine::Ref<H_camera>(this);
    H_input::setRayCamera(&gameObject());
    // The engine has no cursor lock: hiding is all that can be done for a mouse-look camera.
    if (Rot_By_MouseMove_lock_cursor)
        H_input::Hide_Cursor();
    else
        H_input::Show_Cursor();
}

void H_camera::ChangeCamera(const std::string& CameraName) {
    // The old camera goes off before the lookup, so a failed lookup still ends with nothing
    // current and no ray camera. On success the other overload repeats the switch-off, which
    // changes nothing more.
    if (H_camera* old = CurCamera.get().get()) old->switchOff();
    engine::GameObject* o = engine::find(CameraName);
    engine::Camera* cam = o ? o->getComponent<engine::Camera>() : nullptr;
    if (!cam) {
        CurCamera = engine::Ref<H_camera>();
        H_input::setRayCamera(nullptr);
        return;
    }
    ChangeCamera(cam);
}

void H_camera::ChangeCamera(engine::Camera* CameraLink) {
    if (H_camera* old = CurCamera.get().get()) old->switchOff();
    // Cleared before the new camera is checked: a null link, or a camera without an H_camera
    // beside it, returns below with none current and is not enabled.
    CurCamera = engine::Ref<H_camera>();
    H_input::setRayCamera(nullptr);
    H_camera* next = CameraLink ? CameraLink->getComponent<H_camera>() : nullptr;
    if (!next) return;
    next->setEnabled(true);
    CameraLink->setEnabled(true);  // the latest enabled camera is the one drawn
    next->becomeCurrent();
}

void H_camera::ShakeOnce(float powerDefault30) {
    // Impulses add up here without a bound; shake() cuts the sum to MaximalShakingAccumulation.
    // Two calls of 30 give 60, four give 120, cut to 80 by default.
    if (H_camera* c = CurCamera.get().get()) c->CamShk += powerDefault30;
}

void H_camera::ShakeRegular(float powerDefault20) {
    // Raises the power to the given level but never adds to it, so repeated calls do not build up
    // as ShakeOnce does.
    if (H_camera* c = CurCamera.get().get(); c && c->CamShk < powerDefault20)
        c->CamShk = powerDefault20;
}

// ---------------------------------------------------------------- lifecycle

void H_camera::awake() {
    // Both stages of the field-of-view approach start at their goal, so the view does not open
    // with a zooming lens.
    targFOV = FOV;
    linearFOV = FOV;

    engine::Transform& cam = transform();
    // The initial camera's holder gets the shared name because upsideDownTest looks it up by that
    // name.
    engine::GameObject& h =
        engine::createObject(InitialCamera ? names::kCameraHolder : "H_camera_holder");
    // The holder goes Zoom units ahead of the camera, so hanging the camera Zoom behind it gives
    // back the placed view. A camera at z = -10 looking along +z with Zoom 10 puts the orbit
    // centre at z = 0.
    h.transform().setPosition(cam.position() + cam.forward() * Zoom);
    h.transform().setRotation(cam.rotation());
    if (engine::GameObject* p = gameObject().parent()) h.setParent(p, true);
    gameObject().setParent(&h, false);
    // The holder now carries the position and rotation, so the camera's own are zeroed; zoomStep
    // moves it back along z.
    cam.setLocalPosition(glm::vec3(0.0f));
    cam.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    CamHolder = h.handle();

    // Start values are read in the same space panStep and rotationStep write: local under a
    // parent, world without one. Mixing the two would make the view jump on the first frame.
    const bool local = h.parent() != nullptr;
    const glm::vec3 e = local ? h.transform().localEulerAngles() : h.transform().eulerAngles();
    const glm::vec3 p = local ? h.transform().localPosition() : h.transform().position();
    // The names do not follow the axes: Rot_Z takes the Euler y (heading) and Rot_Y the Euler z
    // (roll).
    Rot_X = Targ_Rot_X = e.x;
    Rot_Z = Targ_Rot_Z = e.y;
    Rot_Y = e.z;
    PaningX = PaningX_targ = PaningX_adv = p.x;
    PaningY = PaningY_targ = PaningY_adv = p.y;
    PaningZ = PaningZ_targ = PaningZ_adv = p.z;
    Zoom_targ = Zoom;
    tilt();  // seen turned from the first frame, so play does not start with a nudge

    // The first initial camera to wake wins; a later one finds CurCamera taken and switches itself
    // off like the rest.
    if (InitialCamera && !CurCamera.get())
        becomeCurrent();
    else
        switchOff();
}

void H_camera::start() {
    multiplier = 0;
}

// ---------------------------------------------------------------- the frame

void H_camera::handHeldSway(engine::Transform& cam, float dt) {
    // Every 0.2 to 0.7 seconds a new random offset is picked, and the current offset drifts toward
    // it.
    CalcValue -= dt;
    if (CalcValue < 0.0f) {
        CalcValue = between(0.2f, 0.7f);
        TARGposOfsX = between(-InHand_Amplituda, InHand_Amplituda);
        TARGposOfsY = between(-InHand_Amplituda, InHand_Amplituda);
        TARGposOfsZ = between(-InHand_Amplituda, InHand_Amplituda);
    }
    const glm::vec3 old(posOfsX, posOfsY, posOfsZ);
    flow(posOfsX, TARGposOfsX, 99);
    flow(posOfsY, TARGposOfsY, 99);
    flow(posOfsZ, TARGposOfsZ, 99);
    // Only the change of the offset is added, so the sum cannot drift: going 0, 0.1, 0.05 adds
    // -0.1 and then +0.05, which is minus the present offset. The z part does not last, since
    // zoomStep rewrites z.
    cam.setLocalPosition(cam.localPosition() + old - glm::vec3(posOfsX, posOfsY, posOfsZ));
}

void H_camera::shake(engine::Transform& cam, float dt) {
    const float x0 = XrotOfs, y0 = YrotOfs, z0 = ZrotOfs;
    // The steady power acts as a floor: it keeps the shake going after CamShk has run down to 0.
    const float g = std::max(CamShk, RegularCameraShakingPower);
    if (g > 0.0f) {
        if (CamShk > MaximalShakingAccumulation) CamShk = MaximalShakingAccumulation;
        if (CamShk > 0.0f) {
            // At the default 50 per second, an impulse of 30 is gone after 0.6 seconds.
            CamShk -= ShakingFalloffSpeed * dt;
            if (CamShk < 0.0f) CamShk = 0.0f;
        }
        // This counter runs at eight times real time, so a drawn 0.3 lasts about 0.04 seconds
        // before the next random kick.
        CamShkCnt -= 8.0f * dt;
        if (CamShkCnt < 0.0f) {
            CamShkCnt = between(ShakingFrequencyMin, ShakingFrequencyMax);
            // A kick is a turning speed in degrees per second: power 30 with amplitude 5 gives at
            // most 30 * 5 * 0.3 = 45 either way.
            randYkeep = g * between(-ShakingAmplitude, ShakingAmplitude) * 0.3f;
            randXkeep = g * between(-ShakingAmplitude, ShakingAmplitude) * 0.3f;
            randZkeep = g * between(-ShakingAmplitude, ShakingAmplitude) * 0.3f;
        }
        XrotOfs += randXkeep * dt;
        YrotOfs += randYkeep * dt;
        ZrotOfs += randZkeep * dt;
    }
    // Always decays, so a shake never leaves the camera tilted.
    flow(XrotOfs, 0.0f, 4);
    flow(YrotOfs, 0.0f, 4);
    flow(ZrotOfs, 0.0f, 4);
    // As with the sway, the camera gets the difference between old and new offsets, so when the
    // offsets reach 0 the turn is fully taken back.
    const glm::vec3 turn(x0 - XrotOfs, y0 - YrotOfs, z0 - ZrotOfs);
    cam.setLocalPosition(cam.localPosition() + glm::vec3(turn.y, turn.x, turn.z) * 0.01f);
    // Skipped at rest, so an unshaken camera's rotation is not rebuilt from Euler angles every
    // frame.
    if (turn != glm::vec3(0.0f)) cam.setLocalEulerAngles(turn + cam.localEulerAngles());
}

void H_camera::panBy(float dx, float dy, float k) {
    if (Pan_2D) {
        PaningX -= dx * k;
        PaningY -= dy * k;
        return;
    }
    // Turns the screen drag into the ground plane by the heading. At heading 0, S is 0 and C is
    // -1, so a drag of dx moves the holder by -dx along x: the scene follows the finger. At 90 the
    // same drag moves it by +dx along z. Height is untouched.
    const float S = -H_math::GRADsin(Rot_Z), C = -H_math::GRADcos(Rot_Z);
    PaningX += dy * k * S + dx * k * C;
    PaningZ -= dx * k * S - dy * k * C;
}

void H_camera::panInput() {
    const float S = -H_math::GRADsin(Rot_Z), C = -H_math::GRADcos(Rot_Z);

    // The target is written afresh on each call, so pan input below shifts the view only for that
    // frame while an object is followed.
    if (engine::GameObject* target = Pan_As_Align_To_Object.get(); target && Pan_As_Align_Active) {
        const glm::vec3 p = target->transform().position() + Pan_align_offset;
        PaningX = p.x;
        PaningY = p.y;
        PaningZ = p.z;
    }
    if (Pan_By_LMB_or_Finger && H_input::Moving[0] && !H_input::Moving[1])
        panBy(H_input::Frame_delta[0].x, H_input::Frame_delta[0].y, Pan_Speed);
    if (Pan_By_RMB_or_TwoFingers && H_input::Moving[1])
        panBy(H_input::Frame_delta[1].x, H_input::Frame_delta[1].y, Pan_Speed);
    if (Pan_By_Moving && !H_input::Down[0]) {
        const float gain = H_input::DivMultiplayer * 20.0f * Pan_Speed;
        panBy(engine::input().getAxis("Mouse X") * gain, engine::input().getAxis("Mouse Y") * gain,
              1.0f);
    }

    if (Pan_By_Keyboard) {
        float h = held(Pan_key_Right) ? 0.02f : held(Pan_key_Left) ? -0.02f : 0.0f;
        float v = held(Pan_key_Down) ? -0.02f : held(Pan_key_Up) ? 0.02f : 0.0f;
        // Two keys at once would move 1.41 times as far; 0.75 brings the diagonal to about 1.06
        // times a single key's step.
        if (h != 0.0f && v != 0.0f) {
            h *= 0.75f;
            v *= 0.75f;
        }
        h *= Pan_Speed;
        v *= Pan_Speed;
        if (Pan_2D) {
            PaningX += h;
            PaningY += v;
        } else {
            // The signs are opposite to panBy's: a key moves the holder the way it points, while a
            // drag pulls the scene along.
            PaningX -= v * S + h * C;
            PaningZ += h * S - v * C;
        }
    }

    float a = 0.0f, b = 0.0f;
    if (Pan_By_Gamepad_LStick) {
        a = H_Gamepad::Input_LStick_X * 0.025f;
        b = H_Gamepad::Input_LStick_Y * -0.025f;
    }
    // The right stick is read only when the left gave nothing, so the two never add up.
    if (a == 0.0f && b == 0.0f && Pan_By_Gamepad_RStick) {
        a = H_Gamepad::Input_RStick_X * 0.025f;
        b = H_Gamepad::Input_RStick_Y * -0.025f;
    }
    // An arrow replaces the stick on its own axis only; the other axis keeps the stick's value.
    if (Pan_By_Gamepad_Arrows) {
        if (H_Gamepad::L_Down_KeyDowned)
            b = -0.02f;
        else if (H_Gamepad::L_Up_KeyDowned)
            b = 0.02f;
        if (H_Gamepad::L_Right_KeyDowned)
            a = 0.02f;
        else if (H_Gamepad::L_Left_KeyDowned)
            a = -0.02f;
        if (a != 0.0f && b != 0.0f) {
            a *= 0.75f;
            b *= 0.75f;
        }
    }
    const float k = Pan_Speed;
    if (Pan_2D) {
        PaningX += a * k;
        PaningY += b * k;
    } else {
        PaningX -= b * k * S + a * k * C;
        PaningZ += a * k * S - b * k * C;
    }
}

// With Rot_Speed 200, a d.x of 0.1 turns the heading by 20 degrees, or by -20 while Invert_X_axis
// is set.
void H_camera::rotateBy(glm::vec2 d) {
    if (H_input::Invert_Y_axis)
        Rot_X += d.y * Rot_Speed;
    else
        Rot_X -= d.y * Rot_Speed;
    if (H_input::Invert_X_axis)
        Rot_Z -= d.x * Rot_Speed;
    else
        Rot_Z += d.x * Rot_Speed;
}

// Finds whether the pitch is more than a quarter turn over. Rot_X may run past a full turn, so
// multiplier holds the whole turns in degrees and the test looks at the rest. It moves by at most
// one turn in each direction per call, so it relies on being called as the pitch changes.
void H_camera::upsideDownTest() {
    engine::GameObject* initial = engine::find(names::kCameraHolder);
    if (!initial) initial = CamHolder.get();
    bool u = true;
    if (initial) {
        const float x = initial->transform().localEulerAngles().x;
        // This result counts only when Rot_X is exactly 0; both branches below overwrite it.
        u = !strictlyInside(x, -45.0f, 45.0f);
    }
    if (Rot_X > 0.0f) {
        // At Rot_X 480 multiplier rises to 360 and the band is 450 to 630, so the view is upside
        // down: 480 is 120 degrees into its turn.
        if (Rot_X > float(multiplier + 360)) multiplier += 360;
        if (multiplier >= 360 && Rot_X < float(multiplier)) multiplier -= 360;
        u = strictlyInside(Rot_X, float(multiplier + 90), float(multiplier + 270));
    } else if (Rot_X < 0.0f) {
        if (Rot_X < float(multiplier - 360)) multiplier -= 360;
        if (multiplier <= -360 && Rot_X > float(multiplier)) multiplier += 360;
        // The mirror image for negative pitch: at -100 with multiplier 0 the band is -270 to -90,
        // so the view is upside down.
        u = strictlyInside(Rot_X, float(multiplier - 270), float(multiplier - 90));
    }
    H_input::Invert_X_axis = u;
    camera_link::setUpsideDown(u);
}

void H_camera::rotationInput() {
    if (Rot_By_MouseMove) {
        const float gain = H_input::DivMultiplayer * 20.0f * Rot_Speed;
        const float mx = engine::input().getAxis("Mouse X") * gain;
        const float my = engine::input().getAxis("Mouse Y") * gain;
        Rot_X += H_input::Invert_Y_axis ? my : -my;
        Rot_Z += H_input::Invert_X_axis ? -mx : mx;
    }
    if (Rot_By_LMB_or_Finger) {
        // Runs without a drag too, so the drags, keys and sticks handled below read a heading
        // direction that fits the present pitch.
        upsideDownTest();
        if (H_input::Moving[0] && !H_input::Moving[1]) rotateBy(H_input::Frame_delta[0]);
    }
    if (Rot_By_RMB_or_TwoFingers && H_input::Moving[1]) rotateBy(H_input::Frame_delta[1]);

    float p = 0.0f, h = 0.0f;
    // While keys steer a piece the arrows are the piece's; W A S D always turn the cube.
    const bool steering = camera_link::pieceSteered();
    if (Rot_By_Keyboard) {
        auto key = [&](engine::Key arrow, engine::Key letter) {
            return (!steering && held(arrow)) || held(letter);
        };
        // If opposite keys are held, the first one tested wins: down over up, and right over left.
        // At speed 200 one call turns 3 degrees.
        p = key(Rot_key_Down, engine::Key::S) ? 0.015f
            : key(Rot_key_Up, engine::Key::W) ? -0.015f
                                              : 0.0f;
        h = key(Rot_key_Right, engine::Key::D)  ? -0.015f
            : key(Rot_key_Left, engine::Key::A) ? 0.015f
                                                : 0.0f;
        if (p != 0.0f && h != 0.0f) {
            p *= 0.75f;
            h *= 0.75f;
        }
    }
    // A stick at rest leaves the keys their say; only a deflected stick takes over.
    const auto stick = [&](float x, float y) {
        if (x == 0.0f && y == 0.0f) return;
        h = x * -0.015f;
        p = y * 0.015f;
    };
    if (Rot_By_Gamepad_LStick && !steering)
        stick(H_Gamepad::Input_LStick_X, H_Gamepad::Input_LStick_Y);
    // While a piece is steered the left stick is not read here, so the right one turns the view
    // even if Rot_By_Gamepad_RStick is off. It still yields to keys already turning the view.
    if (p == 0.0f && h == 0.0f && (Rot_By_Gamepad_RStick || steering))
        stick(H_Gamepad::Input_RStick_X, H_Gamepad::Input_RStick_Y);
    if (Rot_By_Gamepad_Arrows && !steering) {
        if (H_Gamepad::L_Down_KeyDowned)
            p = 0.015f;
        else if (H_Gamepad::L_Up_KeyDowned)
            p = -0.015f;
        if (H_Gamepad::L_Right_KeyDowned)
            h = -0.015f;
        else if (H_Gamepad::L_Left_KeyDowned)
            h = 0.015f;
        if (p != 0.0f && h != 0.0f) {
            p *= 0.75f;
            h *= 0.75f;
        }
    }
    Rot_X += H_input::Invert_Y_axis ? p * Rot_Speed : -p * Rot_Speed;
    Rot_Z += H_input::Invert_X_axis ? -h * Rot_Speed : h * Rot_Speed;
}

// An unlimited heading is brought back by one turn per call. An unlimited pitch is left to grow,
// because upsideDownTest counts its turns.
void H_camera::limitRotation() {
    if (Rot_Limited_X) limitAngle(Rot_X, Targ_Rot_X, Rot_Limit_X_direction, Rot_Limit_X_value);
    if (Rot_Limited_Z) {
        limitAngle(Rot_Z, Targ_Rot_Z, Rot_Limit_Z_direction, Rot_Limit_Z_value);
    } else if (Rot_Z > 360.0f) {
        Rot_Z -= 360.0f;
    } else if (Rot_Z < 0.0f) {
        Rot_Z += 360.0f;
    }
}

void H_camera::zoomInput() {
    // At Zoom_speed 2 a held key changes the distance by 0.06 per call; a smaller Zoom is nearer.
    // The limits are applied afterwards in zoomStep.
    const float in = (H_input::Invert_Zoom ? 0.03f : -0.03f) * Zoom_speed;
    const float out = -in;
    if (Zoom_By_Keyboard) {
        if (held(ZoomIn_key)) Zoom += in;
        if (held(ZoomOut_key)) Zoom += out;
    }
    if (Zoom_Gamepad_Arrows) {
        if (H_Gamepad::L_Up_KeyDowned) Zoom += in;
        if (H_Gamepad::L_Down_KeyDowned) Zoom += out;
    }
    const float stickGain = (H_input::Invert_Zoom ? -0.04f : 0.04f) * Zoom_speed;
    if (Zoom_Gamepad_Left_Stick) Zoom += H_Gamepad::Input_LStick_Y * stickGain;
    if (Zoom_Gamepad_Right_Stick) Zoom += H_Gamepad::Input_RStick_Y * stickGain;
    // Jumps to whichever limit is farther away: from 3 with limits 0 and 10 it goes to 10, from 8
    // to 0. Halfway it goes to the minimum.
    if (Zoom_By_Doubletap_or_Click && H_input::DoubleClickTap)
        Zoom = std::fabs(Zoom - Zoom_max) > std::fabs(Zoom - Zoom_min) ? Zoom_max : Zoom_min;
}

void H_camera::lateUpdate() {
    const bool inCharge = CurCamera.get().get() == this && !LockCameraControl;
    // Stands before the early return, so wheel and pinch still change the wanted zoom while a
    // piece is held; the camera moves there once the piece is let go.
    if (inCharge && !goingHome()) pointerZoom();
    // While a piece is in hand the whole view holds still, so the cell under the finger stays
    // where the player sees it.
    if (engine::pointer().holding(engine::PointerOwner::Hand)) return;
    engine::GameObject* h = CamHolder.get();
    if (!h) return;
    if (inCharge) homeAsked();
    engine::Transform& cam = transform();
    const float dt = engine::time().deltaTime;
    // Every path past this line must reach tilt() below. The steps between add to the camera's
    // local position and rewrite its z, which is right only in the holder's plain axes.
    untilt();
    swayShakeAndFieldOfView(cam, dt);
    panStep(*h, dt);
    // Comes after panStep, since the direction to the target is measured from the holder's new
    // position, and before homeStep, so that a glide home overrides it.
    followTarget(*h);
    homeStep(dt);
    rotationStep(*h);
    zoomStep(cam);
    tilt();
}

void H_camera::homeAsked() {
    bool asked = Home_key != engine::Key::None && engine::input().getKeyDown(Home_key);
    if (Home_By_Gamepad_RStick && H_Gamepad::RStick_KeyDown) asked = true;
    // Only two taps on nothing: on the board a tap is the hammer's, the UI's presses never reach
    // the camera, and a press that turns or pinches (two quick pinches start close together) is
    // no tap. The second tap counts once it is let go without moving.
    if (Home_By_Doubletap) {
        if (H_input::Down[0]) {
            // A pair needs a clean first tap and a second press on nothing. The first tap's flag
            // is used up here, and a completed pair does not set it again, so a third quick tap
            // cannot ask a second time.
            homeTapPending_ = H_input::DoubleClickTap && lastTapWasClick_ && !H_input::OverGui &&
                              !pointsAtTheBoard(engine::pointer().slot(0).position);
            lastTapWasClick_ = false;
        } else if (H_input::Up[0]) {
            // Must read homeTapPending_ before it is cleared below.
            lastTapWasClick_ = H_input::Click[0] && !homeTapPending_;
            if (H_input::Click[0] && homeTapPending_) asked = true;
            homeTapPending_ = false;
        }
    }
    if (asked) GoHome();
}

bool H_camera::pointsAtTheBoard(glm::vec2 pixels) const {
    const engine::Camera* cam = camera();
    const engine::GameObject* h = CamHolder.get();
    // Without a camera or holder nothing counts as the board, so a double tap is then taken as one
    // on nothing.
    if (!cam || !h) return false;
    const engine::RaycastHit hit =
        engine::raycast(cam->screenPointToRay(pixels), cam->farClipPlane);
    // Whatever stands round the orbit's centre is the board; walls far behind it are not.
    const glm::vec3 centre = h->transform().position();
    // With the camera 10 units from the centre, a hit within 5 units of it is the board.
    return hit && glm::distance(hit.point, centre) <
                      0.5f * glm::distance(cam->transform().position(), centre);
}

// Pan is not part of the way home; only pitch, heading and zoom are.
void H_camera::GoHome() {
    // From the view as it is seen (the smoothed angles), to the home pitch in the turn the view
    // is in and the short way round to the heading.
    const float pitch = Home_Pitch + 360.0f * std::round((Targ_Rot_X - Home_Pitch) / 360.0f);
    // From heading 350 to a home of 10 the remainder is -340, which becomes +20, so the view ends
    // at 370 rather than turning back through 340 degrees. The pitch works alike: from 370 to a
    // home of 20 it goes to 380.
    float turn = std::fmod(Home_Yaw - Targ_Rot_Z, 360.0f);
    if (turn > 180.0f)
        turn -= 360.0f;
    else if (turn < -180.0f)
        turn += 360.0f;
    const float zoom = Home_Zoom >= 0.0f ? Home_Zoom : Zoom;
    if (settings::reducedMotion() || Home_Seconds <= 0.0f) {
        // A glide already under way is ended first, or its next step would overwrite the view set
        // here.
        homeLeft_ = 0.0f;
        Zoom = Zoom_targ = zoom;
        SetRotationNow(pitch, Targ_Rot_Z + turn);
        return;
    }
    // Starts from the smoothed values, so asking again during a glide goes on from what is on
    // screen.
    homeFrom_ = {Targ_Rot_X, Targ_Rot_Z, Zoom_targ};
    homeTo_ = {pitch, Targ_Rot_Z + turn, zoom};
    homeLeft_ = Home_Seconds;
}

void H_camera::homeStep(float dt) {
    if (homeLeft_ <= 0.0f) return;
    homeLeft_ = std::max(0.0f, homeLeft_ - dt);
    // Home_Seconds is above 0 when GoHome starts a glide, and must stay so until it ends. The last
    // step has homeLeft_ at 0, so t is 1 and the view lands exactly on the goal.
    const float t = 1.0f - homeLeft_ / Home_Seconds;
    // Eases in and out: a quarter of the time covers about 16 percent of the way, half the time
    // covers half.
    const glm::vec3 at = homeFrom_ + (homeTo_ - homeFrom_) * (t * t * (3.0f - 2.0f * t));
    // The glide is smooth itself: the view follows it with no lag of its own.
    Rot_X = Targ_Rot_X = at.x;
    Rot_Z = Targ_Rot_Z = at.y;
    Zoom = Zoom_targ = at.z;
}

void H_camera::pointerZoom() {
    const H_input::ZoomAsked& z = H_input::Zoom_Asked;
    const float wheel = z.wheel * Zoom_speed;
    Zoom += H_input::Invert_Zoom ? wheel : -wheel;
    // With Zoom_speed 2 a pinch value of 0.1 brings the camera 0.3 units nearer, or farther when
    // inverted.
    if (z.pinching) Zoom -= z.pinch * (H_input::Invert_Zoom ? -1.5f : 1.5f) * Zoom_speed;
}

void H_camera::swayShakeAndFieldOfView(engine::Transform& cam, float dt) {
    if (InHand_Mode) handHeldSway(cam, dt);
    shake(cam, dt);
    // Two stages: linearFOV moves toward FOV, and targFOV smooths that movement. The camera's own
    // value is rewritten every time, so a lasting change must be made to FOV.
    H_math::Fade(linearFOV, FOV, FOV_change_speed);
    flow(targFOV, linearFOV, FOV_change_smooh_min0);
    if (engine::Camera* c = camera()) c->fieldOfView = targFOV;
}

void H_camera::panStep(engine::GameObject& h, float dt) {
    // Following an aligned object is part of panInput, so LockCameraControl stops that as well.
    if (!LockCameraControl) panInput();
    if (Pan_Limit) {
        H_math::Limit(PaningX, Pan_Limit_X_min_max.x, Pan_Limit_X_min_max.y);
        H_math::Limit(PaningY, Pan_Limit_Y_min_max.x, Pan_Limit_Y_min_max.y);
        H_math::Limit(PaningZ, Pan_Limit_Z_min_max.x, Pan_Limit_Z_min_max.y);
    }
    if (Smooth_Camera_Paning) {
        glm::vec3 source(PaningX, PaningY, PaningZ);
        if (Smooth_Paning_Accel > 0.0f) {
            const glm::vec3 adv(PaningX_adv, PaningY_adv, PaningZ_adv);
            const glm::vec3 d = source - adv;
            glm::vec3 step = d * dt * Smooth_Paning_Accel;
            // A long frame could step past the target: with dt 0.1 and acceleration 20 the step
            // would be twice the distance, so it is cut to the distance itself.
            if (glm::dot(step, step) > glm::dot(d, d)) step = d;
            PaningX_adv += step.x;
            PaningY_adv += step.y;
            PaningZ_adv += step.z;
            source = {PaningX_adv, PaningY_adv, PaningZ_adv};
        }
        for (int pass = 0; pass < 2; ++pass) {
            flow(PaningX_targ, source.x, SmoothPowerPanMin0);
            flow(PaningY_targ, source.y, SmoothPowerPanMin0);
            flow(PaningZ_targ, source.z, SmoothPowerPanMin0);
        }
    } else {
        // The smoothed values are kept in step, so smoothing switched on later starts from the
        // present place.
        PaningX_targ = PaningX_adv = PaningX;
        PaningY_targ = PaningY_adv = PaningY;
        PaningZ_targ = PaningZ_adv = PaningZ;
    }
    const glm::vec3 holderAt(PaningX_targ, PaningY_targ, PaningZ_targ);
    if (h.parent())
        h.transform().setLocalPosition(holderAt);
    else
        h.transform().setPosition(holderAt);
}

void H_camera::followTarget(engine::GameObject& h) {
    // Facing the point the holder sits on has no direction: keep the angles.
    engine::GameObject* target = Rot_As_Fallow_object.get();
    if (!target || !Rot_As_Fallow_Active) return;
    const glm::vec3 dir = target->transform().position() - h.transform().position();
    const float len = glm::length(dir);
    if (len <= 1e-6f) return;
    // A target below gives a positive pitch: a direction of (0, -1, 1) yields 45 degrees. The
    // clamp keeps a ratio rounded just past 1 from making asin return NaN.
    const float pitch = glm::degrees(std::asin(glm::clamp(-dir.y / len, -1.0f, 1.0f)));
    const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    const glm::vec3 look = engine::eulerFromQuat(engine::quatFromEuler({pitch, yaw, 0}));
    // The direction is in world axes but the heading is written locally under a parent: a world
    // yaw of 90 under a parent turned 30 needs 60.
    const float parentYaw = h.parent() ? h.parent()->transform().eulerAngles().y : 0.0f;
    Rot_X = look.x;
    Rot_Z = look.y - parentYaw;
}

void H_camera::rotationStep(engine::GameObject& h) {
    if (!LockCameraControl && !goingHome()) rotationInput();
    limitRotation();
    // Reduced motion: the cube turns as the input says, with no glide after it.
    if (Smooth_Camera_Rotation && !settings::reducedMotion()) {
        const int m = SmoothPowerRotMin0;
        for (int pass = 0; pass < 2; ++pass) {
            // A limited angle moves straight to its goal, because the short way round could lead
            // outside the allowed band. An unlimited one takes the angular version, since the
            // heading's wrap at 360 would otherwise send the view almost a full turn back.
            if (Rot_Limited_Z)
                flow(Targ_Rot_Z, Rot_Z, m);
            else
                H_math::AngularFlow_GRAD(Targ_Rot_Z, Rot_Z, m, m + 1);
            if (Rot_Limited_X)
                flow(Targ_Rot_X, Rot_X, m);
            else
                H_math::AngularFlow_GRAD(Targ_Rot_X, Rot_X, m, m + 1);
        }
    } else {
        Targ_Rot_Z = Rot_Z;
        Targ_Rot_X = Rot_X;
    }
    const glm::quat turn = engine::quatFromEuler({Targ_Rot_X, Targ_Rot_Z, Rot_Y});
    if (h.parent())
        h.transform().setLocalRotation(turn);
    else
        h.transform().setRotation(turn);
}

void H_camera::zoomStep(engine::Transform& cam) {
    if (!LockCameraControl && !goingHome()) zoomInput();
    if (Zoom < Zoom_min)
        Zoom = Zoom_min;
    else if (Zoom > Zoom_max)
        Zoom = Zoom_max;
    for (int pass = 0; pass < 2; ++pass) flow(Zoom_targ, Zoom, SmoothPowerPanMin0);
    const glm::vec3 at = cam.localPosition();
    // The whole z is set anew, so sway and shake leave nothing behind in it; x and y are kept
    // because those two build on them.
    cam.setLocalPosition({at.x, at.y, posOfsZ - Zoom_targ});
}

// Undoes tilt() by applying the inverse turn on the same side. With offAxis back at identity a
// second call changes nothing, so SetRotationNow can call it between frames.
void H_camera::untilt() {
    engine::Transform& cam = transform();
    const glm::quat back = glm::inverse(offAxis);
    cam.setLocalPosition(back * cam.localPosition());
    cam.setLocalRotation(glm::normalize(back * cam.localRotation()));
    offAxis = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void H_camera::tilt() {
    engine::GameObject* h = CamHolder.get();
    // Expects offAxis to be identity, as after untilt(): this return and the one below leave it as
    // it is, and a second turn on top would lose the first.
    if (!h || (Off_Axis_Push <= 0.0f && Off_Axis_Closest <= 0.0f)) return;
    const glm::quat held = h->transform().rotation();
    const glm::vec3 eye = held * glm::vec3(0.0f, 0.0f, -1.0f);
    glm::vec3 seen = eye;
    // The swing is nothing from 42.8 degrees off an axis on, so leaving the poles out is smooth.
    const bool byPole = std::fabs(eye.y) > std::max(std::fabs(eye.x), std::fabs(eye.z));
    if (Off_Axis_Push > 0.0f && (Off_Axis_Swing_Poles || !byPole))
        seen = off_axis::turnFor(held, Off_Axis_Push) * eye;
    // Every route to the view (drags, keys, pads, a view set at once, the glide home) ends here.
    if (Off_Axis_Closest > 0.0f)
        seen = keeper_.keep(seen, Off_Axis_Closest + kRimMargin,
                            Off_Axis_Closest_Poles + kRimMargin, held * glm::vec3(1, 0, 0));
    if (seen == eye) return;
    // The turn is about the holder, which the camera orbits: in the holder's frame it reads
    // H^-1 T with T the camera's whole world turn.
    offAxis = glm::normalize(glm::inverse(held) * off_axis::lookFrom(seen, held));
    engine::Transform& cam = transform();
    // Position and rotation take the same turn, so the camera swings round the holder at an
    // unchanged distance and keeps its aim.
    cam.setLocalPosition(offAxis * cam.localPosition());
    cam.setLocalRotation(glm::normalize(offAxis * cam.localRotation()));
}

// ---------------------------------------------------------------- zones

void CamTriggerControl::onTriggerEnter(engine::GameObject& other) {
    // Writes the same two flags as upsideDownTest. Where a controller takes finger rotation, its
    // next test replaces what the zone set.
    if (other.name == "NORMAL") {
        H_input::Invert_X_axis = true;
        camera_link::setUpsideDown(true);
    } else if (other.name == "REVERSE") {
        H_input::Invert_X_axis = false;
        camera_link::setUpsideDown(false);
    }
}

// The angles are in the space of the holder's parent, or the world without one. Pan and zoom stay
// as they are, and rotation limits apply from the next rotationStep.
void H_camera::SetRotationNow(float pitch, float yaw) {
    Rot_X = Targ_Rot_X = pitch;
    Rot_Z = Targ_Rot_Z = yaw;
    // Settled at once: the field of view too, so what is seen next is final.
    linearFOV = targFOV = FOV;
    if (engine::Camera* c = camera()) c->fieldOfView = FOV;
    if (engine::GameObject* h = CamHolder.get()) {
        const glm::quat turn = engine::quatFromEuler({pitch, yaw, Rot_Y});
        // The turn on the camera was worked out for the old holder rotation, so it is taken off
        // and computed again. The keeper is reset before tilt() so that the new view is not judged
        // by the old one.
        untilt();
        if (h->parent())
            h->transform().setLocalRotation(turn);
        else
            h->transform().setRotation(turn);
        keeper_.reset();
        tilt();
    }
}
