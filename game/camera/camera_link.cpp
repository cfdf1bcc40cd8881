#include "game/camera/camera_link.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/camera.h"
#include "engine/engine.h"
#include "game/camera/h_camera.h"
#include "game/core/names.h"

namespace camera_link {

namespace {
H_camera* orbitOfMainCamera() {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->getComponent<H_camera>() : nullptr;
}
}  // namespace

void setOrbitEnabled(bool enabled) {
    if (H_camera* c = orbitOfMainCamera()) c->setEnabled(enabled);
}

float fieldOfViewFor(int boardSize) {
    // Narrow enough that near cubes don't balloon; the distance below keeps the board as big
    // on screen as it was at zoom 11.
    switch (boardSize) {
        case 3:
            return 48.0f;
        case 4:
            return 52.0f;
        default:
            return boardSize < 3 ? 48.0f : 56.0f;
    }
}

float zoomFor(int boardSize, float wideZoom) {
    // The board's angular size at the old wide view (62, 68, 76 degrees) and zoom `wideZoom`.
    const float wide = boardSize == 3 ? 62.0f : boardSize == 4 ? 68.0f : 76.0f;
    const float half = glm::radians(0.5f);
    return wideZoom * std::tan(wide * half) / std::tan(fieldOfViewFor(boardSize) * half);
}

void aimAtBoard(engine::GameObject* centre, float zoom, int boardSize) {
    engine::GameObject* rig = engine::find(names::kCameraRig);
    H_camera* c = rig ? rig->getComponent<H_camera>() : nullptr;
    if (!c) return;
    c->setEnabled(true);
    c->Rot_As_Fallow_object = centre ? centre->handle() : engine::Handle();
    c->Pan_As_Align_To_Object = centre ? centre->handle() : engine::Handle();
    c->Pan_As_Align_Active = true;
    c->Zoom = zoomFor(boardSize, zoom);
    c->Home_Zoom = c->Zoom;
    c->FOV = fieldOfViewFor(boardSize);
    // Closer than this the near corner comes within two cells of the eye and swells.
    c->Zoom_min = std::max(c->Zoom_min, 0.75f * c->Zoom);
    c->Zoom_max = std::max(c->Zoom_max, 1.6f * c->Zoom);
}

glm::vec3 holderAngles() {
    engine::GameObject* h = engine::find(names::kCameraHolder);
    return h ? h->transform().localEulerAngles() : glm::vec3(0.0f);
}

glm::vec3 viewDirection() {
    engine::GameObject* rig = engine::find(names::kCameraRig);
    H_camera* c = rig ? rig->getComponent<H_camera>() : nullptr;
    engine::GameObject* h = c ? c->holder() : nullptr;
    if (!h) return {0.0f, 0.0f, 1.0f};
    // The holder sits on the board's centre once play starts; before, it is the orbit's centre.
    engine::GameObject* board = c->Pan_As_Align_To_Object.get();
    const engine::Transform& at = board ? board->transform() : h->transform();
    const glm::vec3 d = at.position() - rig->transform().position();
    const float len = glm::length(d);
    if (len < 1e-6f) return rig->transform().forward();
    return glm::inverse(at.rotation()) * (d / len);
}

}  // namespace camera_link
