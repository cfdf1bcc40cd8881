#include "game/board/color_plane.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/ui.h"

void ColorPlane::start() {
    if (auto* r = getComponent<engine::MeshRenderer>()) r->material().color.w = 0.5f;
}

void ColorPlane::update() {
    if (!removing) return;
    removeTimer -= engine::time().deltaTime;
    if (removeTimer <= 0.0f) engine::destroy(gameObject());
}

void ColorPlane::Animate(float sizeOfPlane) {
    if (auto* t = getComponent<engine::TweenScale>()) {
        t->to = glm::vec3(sizeOfPlane, sizeOfPlane, 0.1f);
        t->playForward();
        t->resetToBeginning();  // from its configured start, whatever ran before
    } else {
        transform().setLocalScale({sizeOfPlane, sizeOfPlane, 0.1f});
    }
}

void ColorPlane::RemovePlane() {
    removing = true;
    if (auto* t = getComponent<engine::TweenScale>()) {
        t->from = glm::vec3(0.0f);
        t->playReverse();
    }
}
