#include "game/scenes/camera_rig.h"

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "game/camera/h_camera.h"
#include "game/camera/h_gamepad.h"
#include "game/camera/h_input.h"
#include "game/camera/h_math.h"
#include "game/core/names.h"

namespace {

// The first board (3 cells a side) has its centre here; larger boards are followed by the pan.
constexpr glm::vec3 kFirstBoardCentre{1.0f, -1.0f, 1.0f};
// Looking down a little from the front-left corner shows three faces at once, while the yaw
// still picks face 1 for spawned pieces.
constexpr glm::vec3 kStartAngles{28.0f, 35.0f, 0.0f};
constexpr float kBoardDistance = 11.0f;  // what the board builder sets once the board stands
// The menu's; in play the board's size picks it (camera_link::fieldOfViewFor).
constexpr float kFieldOfView = 65.0f;

void configureOrbit(H_camera& c) {
    c.InitialCamera = true;

    // One finger (or the left button) orbits; pieces are dragged with the same finger, so
    // finger pan and the two-finger routes stay off. The follow would overwrite the angles.
    c.Rot_By_LMB_or_Finger = true;
    c.Rot_As_Fallow_Active = false;
    c.Pan_As_Align_Active = true;
    c.Rot_Speed = 200.0f;  // a full screen width of drag turns a bit over half a turn

    c.Smooth_Camera_Rotation = true;
    c.SmoothPowerRotMin0 = 2;
    // Pan and zoom share this power, so the holder's first glide onto the board and the zoom
    // out to the builder's distance cancel and the camera does not jump when play starts.
    c.Smooth_Camera_Paning = true;
    c.SmoothPowerPanMin0 = 3;

    // The arrows swing the camera round the cube their way.
    c.Rot_By_Keyboard = true;
    c.Rot_key_Up = engine::Key::UpArrow;
    c.Rot_key_Down = engine::Key::DownArrow;
    c.Rot_key_Left = engine::Key::LeftArrow;
    c.Rot_key_Right = engine::Key::RightArrow;
    c.Rot_By_Gamepad_LStick = true;
    c.Rot_By_Gamepad_Arrows = true;  // a pad's buttons alone can turn the cube

    // Pinch and wheel (applied by the pointer input) and the "+"/"-" keys. The near bound keeps
    // the camera outside the largest board (a 5-cube reaches 4.3 from its centre).
    c.Zoom_By_Keyboard = true;
    c.ZoomIn_key = engine::Key::Equals;  // the key that carries "+"
    c.ZoomOut_key = engine::Key::Minus;
    c.Zoom_speed = 8.0f;  // a pinch across the screen spans most of the range
    c.Zoom_min = 7.0f;
    c.Zoom_max = 20.0f;
    c.Zoom = 0.0f;  // the holder starts on the camera; the builder sets the real distance

    // Straight down an axis (from above, below or square onto a side) the cube shows one face
    // and flattens into a mosaic; square onto a side the eye is turned off it far enough to see
    // two more. Round the poles it is only held off (below): a swing there would roll the board.
    c.Off_Axis_Push = 20.0f;
    c.Off_Axis_Swing_Poles = false;
    // No smooth turn alone keeps every view off every axis (one square onto a side is always
    // left somewhere): this holds what it leaves, and holds the promise for every route.
    c.Off_Axis_Closest = 10.0f;
    // Looking down onto the top (or up at the bottom) the sides need more tilt to show.
    c.Off_Axis_Closest_Poles = 17.5f;

    // Back to where play starts: a double tap on nothing, Home, the right stick's press. The
    // board builder sets the zoom to come back to.
    c.Home_Pitch = kStartAngles.x;
    c.Home_Yaw = kStartAngles.y;
    c.Home_key = engine::Key::Home;
    c.Home_By_Doubletap = true;
    c.Home_By_Gamepad_RStick = true;

    c.FOV = kFieldOfView;
    c.FOV_change_speed = 12.0f;  // a growth widens the view in about a second
}

}  // namespace

void buildCameraRig() {
    engine::GameObject& core = engine::createObject("H_core");
    core.addComponent<H_math>();
    core.addComponent<H_input>();

    engine::createObject("H_Gamepad").addComponent<H_Gamepad>();

    engine::GameObject& camObj = engine::createObject(names::kCameraRig);
    camObj.tag = tags::kMainCamera;
    const glm::quat facing = engine::quatFromEuler(kStartAngles);
    camObj.transform().setRotation(facing);
    camObj.transform().setPosition(kFirstBoardCentre -
                                   facing * glm::vec3(0.0f, 0.0f, kBoardDistance));
    camObj.addComponent<engine::Camera>().fieldOfView = kFieldOfView;
    camObj.addComponent<engine::AudioSource>();
    H_camera& orbit = camObj.addComponent<H_camera>();
    configureOrbit(orbit);
    orbit.setEnabled(false);
}

H_camera* boardCamera() {
    engine::GameObject* o = engine::find(names::kCameraRig);
    return o ? o->getComponent<H_camera>() : nullptr;
}
