/*
 * Shows the points of each cleared pass as a short-lived "+N" pill. An event leads to pop, which
 * puts a new entry at the front of the list; update ages the entries, drops finished ones and
 * calls place, which works out position, opacity and size from age alone.
 */
#include "game/scenes/score_pops.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/content/pictures.h"
#include "game/core/game_state.h"
#include "game/core/settings.h"
#include "game/scenes/ui_kit.h"

void ScorePops::awake() {
    game::listen(*this, [this](const model::Event& e) {
        if (e.type == model::EventType::PassCleared) pop(e.value);
    });
}

void ScorePops::pop(int points) {
    const std::string text = "+" + std::to_string(points);
    engine::GameObject& o = kit::uiObject("ScorePop", &gameObject(), {kX, kStart});
    o.addComponent<engine::UiGroup>();
    // The pill grows with the player's text size, as the text in it does.
    const float grow = engine::ui().textScale();
    // "+120" has four characters, so at text scale 1 the pill is 44 + 4 * 30 = 164 wide and 64
    // high; at 1.5 it is 246 by 96.
    auto& back =
        kit::sprite(o, "button", (44.0f + 30.0f * float(text.size())) * grow, 64.0f * grow, 5);
    back.sliceScale = back.height / pictures::kButtonPixelHeight;
    back.color = chip;
    back.raycastTarget = false;
    auto& l = kit::label(kit::uiObject("lblScorePop", &o, {0, 0}), text, 52, true, 6);
    l.width = back.width;
    l.height = back.height;
    l.color = color;
    // Goes in front because place stacks from the newest upwards and showing promises that order.
    pops_.insert(pops_.begin(), Pop{o.handle(), 0.0f});
    place();
}

std::vector<std::string> ScorePops::showing() const {
    std::vector<std::string> out;
    // Relies on pop making the label the pill's first child.
    for (const Pop& p : pops_)
        if (const engine::GameObject* o = p.object.get(); o && o->childCount() > 0)
            if (const auto* l = o->child(0)->getComponent<engine::Label>()) out.push_back(l->text);
    return out;
}

void ScorePops::update() {
    const float dt = engine::time().deltaTime;
    for (Pop& p : pops_) p.age += dt;
    // Destroys the object and drops its entry in one pass; entries whose object was destroyed
    // elsewhere go too.
    std::erase_if(pops_, [](const Pop& p) {
        engine::GameObject* o = p.object.get();
        if (o && p.age >= kLife) engine::destroy(*o);
        return !o || p.age >= kLife;
    });
    place();
}

void ScorePops::place() {
    // Reduced motion: they stand still and only fade.
    const bool still = settings::reducedMotion();
    float below = 1e9f;  // the top of the newer one under this
    for (Pop& p : pops_) {
        engine::GameObject* o = p.object.get();
        if (!o) continue;
        const float f = std::clamp(p.age / kLife, 0.0f, 1.0f);
        // Fast at first, then slowing: halfway through its life a pop has climbed 1 - 0.25 = 0.75
        // of 64, which is 48 units.
        const float rise = still ? 0.0f : kRise * (1.0f - (1.0f - f) * (1.0f - f));
        float y = kStart + rise;
        // With a new pop at -122, one of half age would stand at -74, only 48 above it; it is
        // pushed up to -62 to keep the gap.
        if (below < 1e8f) y = std::max(y, below + kGap);
        below = y;
        o->transform().setLocalPosition({kX, y, 0.0f});
        // In fast, held, then out over the last half.
        const float in = std::min(1.0f, p.age / 0.08f);
        // Stays 1 until f reaches 0.5, is 0.5 at f = 0.75 and 0 at the end.
        const float out = 1.0f - std::clamp((f - 0.5f) / 0.5f, 0.0f, 1.0f);
        if (auto* g = o->getComponent<engine::UiGroup>()) g->alpha = in * out;
        // A small swell as it appears draws the eye.
        const float s = still ? 1.0f : 1.0f + 0.25f * (1.0f - std::min(1.0f, p.age / 0.15f));
        o->transform().setLocalScale(glm::vec3(s));
    }
}
