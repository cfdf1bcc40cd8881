#include "game/board/color_plane.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/face_frame.h"
#include "game/core/settings.h"

namespace {
// Band widths in world units; the plate is scaled to the face, so its bars are sized in parts of
// it.
constexpr float kBand = 0.12f;
constexpr float kMarkedBand = 0.28f;
constexpr float kBandDepth = 0.04f;
// The plate lies 0.45 out from the outer cells' centres and is 0.1 deep: its band goes 0.07
// further out, just clear of the cells' surface at 0.5.
constexpr float kBandOut = 0.07f / 0.1f;
}  // namespace

void ColorPlane::start() {
    auto* r = getComponent<engine::MeshRenderer>();
    if (!r) return;
    r->material().color.w = 0.5f;
    showSymbol();
    glm::vec4 solid = r->currentMaterial().color;
    solid.w = 1.0f;
    face_frame::addBars(gameObject(), 1.0f, kBand / size_, kBandDepth / 0.1f,
                        outwardSign * kBandOut, solid);
    fitBand();
}

void ColorPlane::showSymbol() {
    // The face's colour is its band; the plate itself shows only to carry colour help's symbol.
    if (auto* r = getComponent<engine::MeshRenderer>()) r->setEnabled(settings::colourHelp());
}

void ColorPlane::fitBand() {
    face_frame::setBarWidth(gameObject(), 1.0f, (marked_ ? kMarkedBand : kBand) / size_);
}

void ColorPlane::setMarked(bool marked) {
    marked_ = marked;
    fitBand();
}

void ColorPlane::update() {
    if (!removing) return;
    removeTimer -= engine::time().deltaTime;
    if (removeTimer <= 0.0f) engine::destroy(gameObject());
}

void ColorPlane::Animate(float sizeOfPlane) {
    size_ = sizeOfPlane > 0.0f ? sizeOfPlane : 1.0f;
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
