#include "game/camera/camera_link.h"

#include "engine/camera.h"
#include "engine/class_wide.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "game/camera/h_camera.h"
#include "game/core/names.h"

namespace camera_link {

namespace {
engine::ClassWide<bool> flipped{false};
engine::ClassWide<bool> steered{false};
engine::ClassWide<int64_t> backTakenAt{-1};

H_camera* orbitOfMainCamera() {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->getComponent<H_camera>() : nullptr;
}
}  // namespace

void setPieceSteered(bool on) {
    steered = on;
}
bool pieceSteered() {
    return steered;
}
void noteBackTaken() {
    backTakenAt = engine::time().frameCount;
}
bool backTakenThisFrame() {
    return backTakenAt.get() == engine::time().frameCount;
}

void setOrbitEnabled(bool enabled) {
    if (H_camera* c = orbitOfMainCamera()) c->setEnabled(enabled);
}

float fieldOfViewFor(int boardSize) {
    // Zoom 11 is what every size gets after a build; a 5-cube's near corner is then 6.7 away.
    switch (boardSize) {
        case 3:
            return 62.0f;
        case 4:
            return 68.0f;
        default:
            return boardSize < 3 ? 62.0f : 76.0f;
    }
}

void aimAtBoard(engine::GameObject* centre, float zoom, int boardSize) {
    engine::GameObject* rig = engine::find(names::kCameraRig);
    H_camera* c = rig ? rig->getComponent<H_camera>() : nullptr;
    if (!c) return;
    c->setEnabled(true);
    c->Rot_As_Fallow_object = centre ? centre->handle() : engine::Handle();
    c->Pan_As_Align_To_Object = centre ? centre->handle() : engine::Handle();
    c->Pan_As_Align_Active = true;
    c->Zoom = zoom;
    c->FOV = fieldOfViewFor(boardSize);
}

bool upsideDown() {
    return flipped;
}
void setUpsideDown(bool f) {
    flipped = f;
}

glm::vec3 holderAngles() {
    engine::GameObject* h = engine::find(names::kCameraHolder);
    return h ? h->transform().localEulerAngles() : glm::vec3(0.0f);
}

}  // namespace camera_link
