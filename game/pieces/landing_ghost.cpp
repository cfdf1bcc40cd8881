#include "game/pieces/landing_ghost.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/core/settings.h"

namespace {
constexpr glm::vec4 kRefusedColour{0.85f, 0.12f, 0.1f, 1.0f};
constexpr glm::vec4 kRefusedEdge{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kGlowColour{1.0f, 0.95f, 0.45f, 0.75f};
// The cross over a refused cell stands this far in front of the cell's centre, past the held
// piece's side, turned to the camera.
constexpr float kCrossOut = 0.62f;

// A turn that lays local xy across the line from p to the camera.
glm::quat facingCamera(glm::vec3 p) {
    const engine::Camera* cam = engine::Camera::main();
    if (!cam) return glm::quat(1, 0, 0, 0);
    const glm::vec3 z = glm::normalize(cam->transform().position() - p);
    const glm::vec3 up = std::abs(z.y) > 0.95f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 x = glm::normalize(glm::cross(up, z));
    return glm::quat_cast(glm::mat3(x, glm::cross(z, x), z));
}
}  // namespace

engine::GameObject* LandingGhost::cube(size_t i) {
    if (i >= pool_.size()) pool_.resize(i + 1);
    engine::GameObject* o = pool_[i].get();
    if (!o) {
        // No collider: the pointer cast must go through it to the cells.
        o = &engine::createObject("PreviewGhost");
        o->layer = engine::kIgnoreRaycastLayer;
        o->addComponent<engine::MeshRenderer>();
        pool_[i] = o->handle();
    }
    return o;
}

void LandingGhost::show(const model::DropPreview& p, const std::vector<engine::Handle>* cells,
                        int n, glm::vec4 pieceColour) {
    size_t used = 0;
    auto cellAt = [&](int k) -> engine::GameObject* {
        if (!cells || k < 0 || static_cast<size_t>(k) >= cells->size()) return nullptr;
        return (*cells)[static_cast<size_t>(k)].get();
    };
    auto take = [&](glm::vec4 colour, bool solid) {
        engine::GameObject* g = cube(used++);
        g->setActive(true);
        auto* r = g->getComponent<engine::MeshRenderer>();
        r->translucent = !solid;
        r->seeThrough = solid;  // the cross shows even where the piece's edge stands before it
        r->material().color = colour;
        r->material().rim = solid ? 0.0f : 1.0f;
        return g;
    };
    auto put = [&](int k, float scale, glm::vec4 colour) {
        engine::GameObject* cell = cellAt(k);
        if (!cell) return;
        engine::GameObject* g = take(colour, false);
        g->transform().setPosition(cell->transform().position());
        g->transform().setRotation(glm::quat(1, 0, 0, 0));
        g->transform().setLocalScale(glm::vec3(scale));
    };
    // A refused cell is crossed out: two bars, white edged, over the middle of the held piece's
    // side. Its shape, not only its hue, tells it from a landing, in every palette.
    auto cross = [&](int k) {
        engine::GameObject* cell = cellAt(k);
        if (!cell) return;
        const glm::vec3 c = cell->transform().position();
        const glm::quat face = facingCamera(c);
        const glm::vec3 toward = face * glm::vec3(0, 0, 1);
        for (const float turn : {45.0f, -45.0f}) {
            const glm::quat q = face * glm::angleAxis(glm::radians(turn), glm::vec3(0, 0, 1));
            struct Bar {
                glm::vec4 colour;
                glm::vec3 scale;
                float out;
            };
            for (const Bar& b : {Bar{kRefusedEdge, {0.98f, 0.3f, 0.02f}, kCrossOut},
                                 Bar{kRefusedColour, {0.9f, 0.18f, 0.02f}, kCrossOut + 0.02f}}) {
                engine::GameObject* g = take(b.colour, true);
                g->transform().setPosition(c + toward * b.out);
                g->transform().setRotation(q);
                g->transform().setLocalScale(b.scale);
            }
        }
    };
    const bool valid = p.valid();
    // The piece itself stands on its cells: a valid landing is an outlined shell around it in
    // its colour, a refused one a cross on each cell it covers. The cubes of a line to be
    // cleared glow in a warm shell, on every face the line reaches.
    glm::vec4 landing = pieceColour;
    landing.w = 0.45f;
    model::CellSet drop;
    for (int k : p.cells) {
        drop.add(k);
        if (valid)
            put(k, 1.14f, landing);
        else
            cross(k);
    }
    glm::vec4 glow = kGlowColour;
    if (!settings::reducedMotion())
        glow.w = 0.65f + 0.15f * std::sin(static_cast<float>(engine::time().time) * 6.0f);
    for (const model::Line& l : p.lines)
        for (int j = 0; j < n; ++j)
            if (const int k = l.start + j * l.stride; !drop.has(k)) put(k, 1.2f, glow);
    for (size_t i = used; i < shown_ && i < pool_.size(); ++i)
        if (engine::GameObject* g = pool_[i].get()) g->setActive(false);
    shown_ = used;
}

void LandingGhost::hide() {
    for (size_t i = 0; i < shown_ && i < pool_.size(); ++i)
        if (engine::GameObject* g = pool_[i].get()) g->setActive(false);
    shown_ = 0;
}
