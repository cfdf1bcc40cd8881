#include "game/play/cup_anim_control.h"

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/content/sounds.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"

void CupAnimControl::start() {
    cup1or2 = engine::random().range(0, 2);
    const int theme = ctx->profile.get().selectedTheme();
    auto* sprite = getComponent<engine::Sprite>();
    engine::Engine& e = engine::Engine::current();
    if (cup1or2 == 1) {
        cup = e.findIncludingInactive("Cup_Score2");
        if (theme <= 1 && sprite) sprite->spriteName = "Cube-Score-rubic2-Icon";
    } else {
        cup = e.findIncludingInactive("Cup_Score");
    }
    // It lands on its icon, wherever the bar has put it, and lives as long as its flight.
    if (auto* flight = getComponent<engine::TweenPosition>()) {
        if (engine::GameObject* icon = cup.get()) flight->to = icon->transform().position();
        flightLeft_ = flight->delay + flight->duration;
    }
    if (!sprite) return;
    switch (theme) {
        case 3:
        case 7:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
            sprite->spriteName = "Cube-Score-Light-Icon";
            break;
        case 4:
        case 5:
        case 6:
        case 8:
        case 10:
            sprite->spriteName = "Cube-Score-Dark-Icon";
            break;
        default:
            break;
    }
}

void CupAnimControl::update() {
    const float dt = engine::time().deltaTime;
    timer -= dt;
    flightLeft_ -= dt;
    if (timer > 0.0f) return;
    // The sound is drawn when the timer runs out, as it always was, so that seeded games draw
    // the same; the cup itself lands only when its flight is over (up to 1.5 s).
    if (sound_ < 0 && !getSounds.empty())
        sound_ = engine::random().range(0, static_cast<int>(getSounds.size()));
    if (flightLeft_ > 0.0f) return;
    if (sound_ >= 0) sounds::play(getSounds[static_cast<size_t>(sound_)]);
    if (engine::GameObject* icon = cup.get())
        if (auto* pulse = icon->getComponent<engine::TweenScale>();
            pulse && !settings::reducedMotion()) {
            pulse->resetToBeginning();
            pulse->playForward();
        }
    engine::destroy(gameObject());
    timer = flightLeft_ = 1e9f;  // one arrival
}
