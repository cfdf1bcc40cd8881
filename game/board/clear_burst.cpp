#include "game/board/clear_burst.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <memory>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/time.h"

namespace {

constexpr float kSwell = 0.3f;        // the copy grows by this much of its size as it fades
constexpr float kShardSize = 0.42f;   // of the cube's edge
constexpr float kShardFlight = 1.1f;  // cube edges a shard travels from its corner

float smooth(float a, float b, float t) {
    const float f = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
    return f * f * (3.0f - 2.0f * f);
}
float easeOut(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    return 1.0f - (1.0f - f) * (1.0f - f);
}

}  // namespace

void ClearBurst::begin(int cell, bool quiet, bool calm) {
    cell_ = cell;
    quiet_ = quiet;
    calm_ = calm;
    age_ = 0.0f;
    auto* r = getComponent<engine::MeshRenderer>();
    if (!r) return;
    if (quiet) {
        r->setEnabled(false);
        return;
    }
    const engine::Material& m = r->currentMaterial();
    colour_ = m.color;
    tone_ = m.tone;
    if (!calm) {
        // Eight corners of the cube, each flying out along its own diagonal. One material for
        // all eight: their look changes once a frame, not eight times.
        auto look = std::make_shared<engine::Material>(m);
        look->texture.clear();
        look->rim = 0.6f;
        for (int c = 0; c < 8; ++c) {
            engine::GameObject& shard = engine::createObject("ClearShard", &gameObject());
            shard.layer = engine::kIgnoreRaycastLayer;
            const glm::vec3 corner((c & 1) ? 0.25f : -0.25f, (c & 2) ? 0.25f : -0.25f,
                                   (c & 4) ? 0.25f : -0.25f);
            shard.transform().setLocalPosition(corner);
            shard.transform().setLocalScale(glm::vec3(kShardSize));
            auto& sr = shard.addComponent<engine::MeshRenderer>();
            sr.setSharedMaterial(look);
            shards_.push_back(shard.handle());
        }
    }
    show();
}

void ClearBurst::update() {
    age_ += engine::time().deltaTime;
    if (age_ >= kLife) {
        engine::destroy(gameObject());
        return;
    }
    if (!quiet_) show();
}

void ClearBurst::show() {
    const float t = age_;
    // A white flash that falls off as the fade takes over.
    const float glow = 1.0f - smooth(0.0f, kFlash + 0.1f, t);
    const float fade = 1.0f - smooth(kFlash * 0.5f, kLife * 0.85f, t);
    const glm::vec3 bright = glm::mix(glm::vec3(colour_), glm::vec3(1.0f), 0.75f * glow);
    if (auto* r = getComponent<engine::MeshRenderer>()) {
        engine::Material& m = r->material();
        m.color = glm::vec4(bright, colour_.w * fade);
        m.tone = glm::mix(tone_, 1.6f, glow);
        r->drawScale = calm_ ? 1.0f : 1.0f + kSwell * easeOut(t / kLife);
    }
    if (shards_.empty()) return;
    const float flight = easeOut(t / kLife);
    std::shared_ptr<engine::Material> look;
    for (const engine::Handle& h : shards_) {
        engine::GameObject* shard = h.get();
        if (!shard) continue;
        engine::Transform& tr = shard->transform();
        const glm::vec3 dir = glm::normalize(tr.localPosition());
        tr.setLocalPosition(dir * (0.433f + kShardFlight * flight));
        // Solid, shrinking to nothing: blending a thousand shards of a full board costs a
        // software renderer more than the rest of the frame.
        tr.setLocalScale(glm::vec3(kShardSize * (1.0f - flight)));
        if (!look)
            if (auto* sr = shard->getComponent<engine::MeshRenderer>()) look = sr->sharedMaterial();
    }
    if (look) {
        look->color = glm::vec4(glm::mix(glm::vec3(colour_), glm::vec3(1.0f), 0.35f + 0.4f * glow),
                                colour_.w);
        look->tone = glm::mix(tone_, 1.4f, glow);
    }
}
