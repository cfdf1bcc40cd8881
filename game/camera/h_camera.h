// The orbit camera: a camera hangs on an invisible holder that is the centre of the orbit.
// After every frame's updates the controller turns pointer, key and gamepad input into pan
// (moving the holder), rotation (turning it) and zoom (the camera's distance behind it), smooths
// all three, and adds sway, shake and a field-of-view approach. It also works out when the view
// is upside down, so that horizontal drags and spawned pieces can be flipped.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/class_wide.h"
#include "engine/input.h"
#include "engine/object.h"
#include "game/camera/off_axis.h"

namespace engine {
class Camera;
}

class H_camera : public engine::Behaviour<H_camera> {
  public:
    // The controller whose camera is on screen; only it has its camera enabled.
    static inline engine::ClassWide<engine::Ref<H_camera>> CurCamera{};

    // Makes the camera on the named object (or the given camera) current. The old one is
    // switched off first, so a name without a camera leaves none current.
    static void ChangeCamera(const std::string& CameraName);
    static void ChangeCamera(engine::Camera* CameraLink);
    // An impulse of shake on the current camera.
    static void ShakeOnce(float powerDefault30 = 30.0f);
    // Call every frame for a sustained shake of at least this power.
    static void ShakeRegular(float powerDefault20 = 20.0f);

    // --- Options ---
    bool InitialCamera = false;
    bool LockCameraControl = false;  // no pan, rotation or zoom input

    bool Smooth_Camera_Paning = false;
    int SmoothPowerPanMin0 = 1;  // also smooths the zoom
    float Smooth_Paning_Accel = 0.0f;
    bool Smooth_Camera_Rotation = false;
    int SmoothPowerRotMin0 = 1;

    bool InHand_Mode = false;
    float InHand_Amplituda = 0.25f;

    bool Pan_2D = false;
    float Pan_Speed = 15.0f;
    bool Pan_As_Align_Active = true;
    engine::Handle Pan_As_Align_To_Object;
    glm::vec3 Pan_align_offset{0.0f};
    bool Pan_By_LMB_or_Finger = false;
    bool Pan_By_RMB_or_TwoFingers = false;
    bool Pan_By_Moving = false;
    bool Pan_By_Gamepad_Arrows = false;
    bool Pan_By_Gamepad_LStick = false;
    bool Pan_By_Gamepad_RStick = false;
    bool Pan_By_Keyboard = false;
    engine::Key Pan_key_Up = engine::Key::None;
    engine::Key Pan_key_Down = engine::Key::None;
    engine::Key Pan_key_Left = engine::Key::None;
    engine::Key Pan_key_Right = engine::Key::None;
    bool Pan_Limit = false;
    glm::vec2 Pan_Limit_X_min_max{0.0f};
    glm::vec2 Pan_Limit_Y_min_max{0.0f};
    glm::vec2 Pan_Limit_Z_min_max{0.0f};

    float Rot_Speed = 200.0f;
    bool Rot_As_Fallow_Active = true;
    engine::Handle Rot_As_Fallow_object;
    bool Rot_Limited_X = false;
    float Rot_Limit_X_direction = 0.0f;
    float Rot_Limit_X_value = 0.0f;
    bool Rot_Limited_Z = false;
    float Rot_Limit_Z_direction = 0.0f;
    float Rot_Limit_Z_value = 0.0f;
    bool Rot_By_MouseMove = false;
    bool Rot_By_MouseMove_lock_cursor = false;
    bool Rot_By_LMB_or_Finger = false;
    bool Rot_By_RMB_or_TwoFingers = false;
    bool Rot_By_Gamepad_Arrows = false;
    bool Rot_By_Gamepad_LStick = false;
    bool Rot_By_Gamepad_RStick = false;
    bool Rot_By_Keyboard = false;
    engine::Key Rot_key_Up = engine::Key::None;
    engine::Key Rot_key_Down = engine::Key::None;
    engine::Key Rot_key_Left = engine::Key::None;
    engine::Key Rot_key_Right = engine::Key::None;

    bool Zoom_By_Keyboard = false;
    bool Zoom_By_Doubletap_or_Click = false;
    engine::Key ZoomIn_key = engine::Key::None;
    engine::Key ZoomOut_key = engine::Key::None;
    bool Zoom_Gamepad_Arrows = false;
    bool Zoom_Gamepad_Left_Stick = false;
    bool Zoom_Gamepad_Right_Stick = false;
    float Zoom = 0.0f;  // wanted distance of the camera behind the holder
    float Zoom_speed = 2.0f;
    float Zoom_min = 0.0f;
    float Zoom_max = 10.0f;

    // Degrees the eye is turned off an axis of the world when it looks straight along one (see
    // off_axis::turnFor); drawing and pointer casts both see the turned camera. 0 leaves it.
    float Off_Axis_Push = 0.0f;
    // Whether that swing also works round the poles. Passing beside a pole the view must roll
    // from upright to upside down; without the swing it does so only on Off_Axis_Closest's rim,
    // close to the pole, instead of all the way from 35 degrees below it.
    bool Off_Axis_Swing_Poles = true;
    // The closest in degrees the view, swing and all, may come to an axis of the world, whatever
    // the input (off_axis::Keeper); the camera is never rolled for it. 0 lets it come anywhere.
    float Off_Axis_Closest = 0.0f;
    float Off_Axis_Closest_Poles = 0.0f;  // the same over the top and under the bottom, if more

    // The start view the player can ask back for: pitch and heading, and the zoom (negative: the
    // zoom is kept). A double tap on nothing, Home_key or the right stick's press asks for it.
    float Home_Pitch = 0.0f;
    float Home_Yaw = 0.0f;
    float Home_Zoom = -1.0f;
    engine::Key Home_key = engine::Key::None;
    bool Home_By_Doubletap = false;
    bool Home_By_Gamepad_RStick = false;
    float Home_Seconds = 0.4f;

    float FOV = 40.0f;
    float FOV_change_speed = 1.0f;
    int FOV_change_smooh_min0 = 1;

    float RegularCameraShakingPower = 0.0f;
    float MaximalShakingAccumulation = 80.0f;
    float ShakingFalloffSpeed = 50.0f;
    float ShakingAmplitude = 5.0f;
    float ShakingFrequencyMin = 0.025f;
    float ShakingFrequencyMax = 0.3f;

    // --- Working state others may read or set ---
    float PaningX = 0.0f, PaningY = 0.0f, PaningZ = 0.0f;  // pan target
    float PaningX_adv = 0.0f, PaningY_adv = 0.0f, PaningZ_adv = 0.0f;
    // Rotation target in degrees: Rot_X pitch, Rot_Z heading, Rot_Y roll.
    float Rot_X = 0.0f, Rot_Z = 0.0f, Rot_Y = 0.0f;

    // Turns the view to this pitch and heading at once, target and smoothed value alike, and
    // settles the field of view.
    void SetRotationNow(float pitch, float yaw);
    // Glides back to the start view (Home_*) in Home_Seconds, at once with reduced motion; input
    // does not turn or zoom the view meanwhile.
    void GoHome();
    bool goingHome() const { return homeLeft_ > 0.0f; }

    // The camera on this object, and the holder it hangs on.
    engine::Camera* camera() const;
    engine::GameObject* holder() const { return CamHolder.get(); }

    void awake() override;
    void start() override;
    void lateUpdate() override;

  private:
    // lateUpdate's steps, in their order.
    void pointerZoom();
    void swayShakeAndFieldOfView(engine::Transform& cam, float dt);
    void panStep(engine::GameObject& holder, float dt);
    void followTarget(engine::GameObject& holder);
    void rotationStep(engine::GameObject& holder);
    void zoomStep(engine::Transform& cam);
    void handHeldSway(engine::Transform& cam, float dt);
    void shake(engine::Transform& cam, float dt);
    void panInput();
    void panBy(float dx, float dy, float k);
    void rotateBy(glm::vec2 d);
    void upsideDownTest();
    void rotationInput();
    void limitRotation();
    void zoomInput();
    void becomeCurrent();
    void switchOff();
    void untilt();
    void tilt();
    void homeAsked();
    bool pointsAtTheBoard(glm::vec2 pixels) const;
    void homeStep(float dt);

    engine::Handle CamHolder;
    float PaningX_targ = 0.0f, PaningY_targ = 0.0f, PaningZ_targ = 0.0f;
    float Targ_Rot_X = 0.0f, Targ_Rot_Z = 0.0f;
    int multiplier = 0;
    float Zoom_targ = 0.0f;
    float linearFOV = 40.0f, targFOV = 40.0f;
    float CalcValue = 0.0f;
    float TARGposOfsX = 0.0f, TARGposOfsY = 0.0f, TARGposOfsZ = 0.0f;
    float posOfsX = 0.0f, posOfsY = 0.0f, posOfsZ = 0.0f;
    float CamShk = 0.0f;
    float CamShkCnt = 0.0f;
    float randXkeep = 0.0f, randYkeep = 0.0f, randZkeep = 0.0f;
    float XrotOfs = 0.0f, YrotOfs = 0.0f, ZrotOfs = 0.0f;
    // The off-axis turn last put on the camera, in the holder's frame; the rest of the frame's
    // work sees the camera without it.
    glm::quat offAxis{1.0f, 0.0f, 0.0f, 0.0f};
    off_axis::Keeper keeper_;
    // The glide home: seconds left, and where it goes from and to (pitch, heading, zoom).
    float homeLeft_ = 0.0f;
    glm::vec3 homeFrom_{0.0f}, homeTo_{0.0f};
    bool lastTapWasClick_ = false;  // the camera's last press on slot 0 was a tap
    bool homeTapPending_ = false;   // the press now down is the second of two taps on nothing
};

// Sets the upside-down flags when the camera enters a zone named "NORMAL" (on) or "REVERSE"
// (off).
class CamTriggerControl : public engine::Behaviour<CamTriggerControl> {
  public:
    void onTriggerEnter(engine::GameObject& other) override;
};
