#include "game/board/growth_show.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/board/main_cube.h"

namespace {

float smooth(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    return f * f * (3.0f - 2.0f * f);
}

constexpr glm::vec4 kShell{0.55f, 0.6f, 0.7f, 0.28f};

}  // namespace

GrowthShow& GrowthShow::begin(int from, int to, bool calm) {
    engine::GameObject& o = engine::createObject("GrowthShell");
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.translucent = true;
    r.material().color = kShell;
    auto& show = o.addComponent<GrowthShow>();
    show.from_ = std::max(1, from);
    show.to_ = std::max(show.from_, to);
    show.steps_ = show.from_ * show.from_ * show.from_ + show.to_ * show.to_ * show.to_;
    show.calm_ = calm;
    show.shapeShell();
    if (!calm) r.material().color = glm::vec4(0.95f, 0.97f, 1.0f, 0.6f);
    return show;
}

void GrowthShow::step() {
    if (done_ < steps_) ++done_;
    shapeShell();
}

float GrowthShow::progress() const {
    if (calm_ || opening_ || steps_ <= 0) return 1.0f;
    // The old cells go fast, the new ones come slower: the outline moves over the whole run.
    return smooth(static_cast<float>(done_) / static_cast<float>(steps_));
}

float GrowthShow::edge() const {
    return static_cast<float>(from_) + static_cast<float>(to_ - from_) * progress();
}

void GrowthShow::shapeShell() {
    // The board grows towards +x, -y and +z from its corner cell at the origin: that corner's
    // outer corner stays, the three faces across from it slide out.
    const float e = edge();
    const glm::vec3 corner(-0.5f, 0.5f, -0.5f);
    transform().setPosition(corner + glm::vec3(e, -e, e) * 0.5f);
    transform().setLocalScale(glm::vec3(e));
}

void GrowthShow::open(const CellArray& cells) {
    cells_ = cells;
    opening_ = true;
    openAge_ = 0.0f;
    done_ = steps_;
    shapeShell();
    showCells();
}

void GrowthShow::update() {
    if (!opening_) {
        // A flash of the outline as the old grid goes marks the moment the growth begins.
        age_ += engine::time().deltaTime;
        const float glow = calm_ ? 0.0f : 1.0f - smooth(age_ / kPulse);
        if (auto* r = getComponent<engine::MeshRenderer>())
            r->material().color = glm::mix(kShell, glm::vec4(0.95f, 0.97f, 1.0f, 0.6f), glow);
        return;
    }
    openAge_ += engine::time().deltaTime;
    showCells();
    if (calm_ || openAge_ >= kOpen) {
        if (cells_)
            for (const engine::Handle& h : *cells_)
                if (engine::GameObject* c = h.get())
                    if (auto* r = c->getComponent<engine::MeshRenderer>()) r->drawScale = 1.0f;
        engine::destroy(gameObject());
    }
}

void GrowthShow::showCells() {
    // The outline fades as the cells it stood for come back.
    const float t = calm_ ? 1.0f : std::clamp(openAge_ / kOpen, 0.0f, 1.0f);
    if (auto* r = getComponent<engine::MeshRenderer>())
        r->material().color.w = kShell.w * (1.0f - t);
    if (!cells_) return;
    const int old = from_;
    const float span = float(3 * (to_ - 1));
    for (const engine::Handle& h : *cells_) {
        engine::GameObject* c = h.get();
        auto* r = c ? c->getComponent<engine::MeshRenderer>() : nullptr;
        const auto* mc = c ? c->getComponent<MainCube>() : nullptr;
        if (!r || !mc) continue;
        const glm::ivec3 p = mc->position();
        const int x = p.x, y = -p.y, z = p.z;
        // Cells of the old board were there all along.
        if (x < old && y < old && z < old) {
            r->drawScale = 1.0f;
            continue;
        }
        if (calm_) {
            r->drawScale = 1.0f;
            continue;
        }
        // The new layer unfolds from the old corner outward, the nearest first.
        const float wave = span > 0.0f ? float(x + y + z) / span : 0.0f;
        const float f = std::clamp((t - 0.5f * wave) / 0.5f, 0.0f, 1.0f);
        r->drawScale = smooth(f);
    }
}
