/*
 * Shows the board size a GrowthBegun event carries, then fades it. One age drives both alpha and
 * scale, so zeroing it replays the caption from the start.
 */
#include "game/scenes/growth_caption.h"

#include <algorithm>
#include <string>

#include "engine/time.h"
#include "engine/ui.h"
#include "game/core/game_state.h"
#include "game/core/settings.h"

void GrowthCaption::awake() {
    game::listen(*this, [this](const model::Event& e) {
        if (e.type == model::EventType::GrowthBegun) tell(e.value);
    });
    look();
}

void GrowthCaption::tell(int size) {
    const std::string n = std::to_string(size);
    if (auto* l = getComponent<engine::Label>()) l->text = n + " x " + n + " x " + n;
    age_ = 0.0f;
    look();
}

void GrowthCaption::update() {
    // The frame that crosses kLife still calls look(), which leaves alpha at 0 before updates
    // stop.
    if (age_ >= kLife) return;
    age_ += engine::time().deltaTime;
    look();
}

void GrowthCaption::look() {
    const float in = std::min(1.0f, age_ / 0.15f);
    const float out = 1.0f - std::clamp((age_ - (kLife - 0.5f)) / 0.5f, 0.0f, 1.0f);
    if (auto* l = getComponent<engine::Label>()) l->color.w = age_ >= kLife ? 0.0f : in * out;
    // Reduced motion: no swell, only the fade.
    const float swell =
        settings::reducedMotion() ? 0.0f : 0.35f * (1.0f - std::min(1.0f, age_ / 0.3f));
    // The swell shrinks from 1.35 to 1 over 0.3 s; at 0.15 s it is 1.175.
    transform().setLocalScale(glm::vec3(1.0f + swell));
}
