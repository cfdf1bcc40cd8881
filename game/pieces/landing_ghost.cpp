#include "game/pieces/landing_ghost.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/core/settings.h"

namespace {
constexpr glm::vec4 kRefusedColour{0.85f, 0.12f, 0.1f, 0.85f};
constexpr glm::vec4 kGlowColour{1.0f, 0.95f, 0.45f, 0.75f};
}  // namespace

engine::GameObject* LandingGhost::cube(size_t i) {
    if (i >= pool_.size()) pool_.resize(i + 1);
    engine::GameObject* o = pool_[i].get();
    if (!o) {
        // No collider: the pointer cast must go through it to the cells.
        o = &engine::createObject("PreviewGhost");
        o->layer = engine::kIgnoreRaycastLayer;
        auto& r = o->addComponent<engine::MeshRenderer>();
        r.translucent = true;
        pool_[i] = o->handle();
    }
    return o;
}

void LandingGhost::show(const model::DropPreview& p, const std::vector<engine::Handle>* cells,
                        int n, glm::vec4 pieceColour) {
    size_t used = 0;
    auto put = [&](int k, float scale, glm::vec4 colour) {
        if (!cells || k < 0 || static_cast<size_t>(k) >= cells->size()) return;
        engine::GameObject* cell = (*cells)[static_cast<size_t>(k)].get();
        if (!cell) return;
        engine::GameObject* g = cube(used++);
        g->setActive(true);
        g->transform().setPosition(cell->transform().position());
        g->transform().setLocalScale(glm::vec3(scale));
        g->getComponent<engine::MeshRenderer>()->material().color = colour;
    };
    const bool valid = p.valid();
    // The piece itself stands on its cells: a valid landing is a shell around it, a refused
    // one a small dark cube in each cell it covers. The cubes of a line to be cleared glow in a
    // warm shell, on every face the line reaches.
    glm::vec4 landing = pieceColour;
    landing.w = 0.35f;
    model::CellSet drop;
    for (int k : p.cells) {
        drop.add(k);
        put(k, valid ? 1.08f : 0.45f, valid ? landing : kRefusedColour);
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
