#include "game/board/color_plane.h"

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/face_frame.h"
#include "game/core/colors.h"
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
// Colour help's symbol, big and in the face's colour, lies under the glass just inside the
// cells' surface: a cube placed on the face stands in front of it and hides it, so it shows
// only over the empty cells. A plate over the whole face hid every placed cube.
constexpr float kSymbolSpan = 0.8f;
constexpr float kSymbolAlpha = 0.7f;
}  // namespace

void ColorPlane::start() {
    auto* r = getComponent<engine::MeshRenderer>();
    if (!r) return;
    r->material().color.w = 0.5f;
    r->setEnabled(false);
    glm::vec4 solid = r->currentMaterial().color;
    solid.w = 1.0f;
    face_frame::addBars(gameObject(), 1.0f, kBand / size_, kBandDepth / 0.1f,
                        outwardSign * kBandOut, solid);
    engine::GameObject& symbol = engine::createObject("PlateSymbol", &gameObject());
    symbol.layer = gameObject().layer;
    symbol.transform().setLocalScale({kSymbolSpan, kSymbolSpan, 1.0f});
    auto& sr = symbol.addComponent<engine::MeshRenderer>();
    sr.mesh = engine::MeshRenderer::Mesh::Quad;
    sr.translucent = true;
    symbol_ = symbol.handle();
    fitBand();
    showSymbol();
}

void ColorPlane::showSymbol() {
    engine::GameObject* symbol = symbol_.get();
    const auto* plate = getComponent<engine::MeshRenderer>();
    if (!symbol || !plate) return;
    auto* r = symbol->getComponent<engine::MeshRenderer>();
    engine::Material& m = r->material();
    m.color = plate->currentMaterial().color;
    m.color.w = kSymbolAlpha;
    m.texture = colors::symbolSprite(colorId);
    faceSymbol();
}

void ColorPlane::faceSymbol() {
    engine::GameObject* symbol = symbol_.get();
    if (!symbol) return;
    // Only on a face turned to the camera: one seen through the board from behind would lie
    // over the cubes on the near faces.
    bool shown = settings::colourHelp();
    if (const engine::Camera* cam = engine::Camera::main(); shown && cam) {
        const glm::vec3 out = transform().rotation() * glm::vec3(0, 0, outwardSign);
        shown = glm::dot(out, cam->transform().position() - transform().position()) > 0.0f;
    }
    if (auto* r = symbol->getComponent<engine::MeshRenderer>(); r && r->enabled() != shown)
        r->setEnabled(shown);
}

void ColorPlane::fitBand() {
    face_frame::setBarWidth(gameObject(), 1.0f, (marked_ ? kMarkedBand : kBand) / size_);
}

void ColorPlane::setMarked(bool marked) {
    marked_ = marked;
    fitBand();
}

void ColorPlane::update() {
    faceSymbol();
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
