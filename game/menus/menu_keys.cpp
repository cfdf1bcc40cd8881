/*
 * Moves a focus ring over the menu's buttons and clicks them from keys or pad. Once a frame update
 * gives way to a steered piece or an armed hammer; otherwise, when one of its keys went down, it
 * gathers the buttons in reach, finds the old focus among them, moves it, places the ring and then
 * clicks. The focus is kept between frames as a handle and checked against the fresh list, so a
 * button no longer in reach loses it.
 */
#include "game/menus/menu_keys.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/camera/h_gamepad.h"
#include "game/content/pictures.h"
#include "game/core/names.h"
#include "game/menus/main_buttons.h"
#include "game/rewards/powerups.h"

namespace {

glm::vec2 centreOf(const engine::GameObject& o) {
    const glm::vec3 p = o.transform().position();
    return {p.x, p.y};
}

// Every component gets the press before any gets the release, and the click comes last. Size and
// index are read anew at each step, so a handler that adds a component leaves no stale iterator.
void click(engine::GameObject& o) {
    // As a tap would: pressed, let go, clicked.
    for (size_t i = 0; i < o.components().size(); ++i) o.components()[i]->onPress(true);
    for (size_t i = 0; i < o.components().size(); ++i) o.components()[i]->onPress(false);
    for (size_t i = 0; i < o.components().size(); ++i) o.components()[i]->onClick();
}

// The board is in play with nothing over it: the slots take taps.
bool playing(const std::vector<engine::Button*>& inSight) {
    // One slot button in reach is enough. A dialog over the slots takes them out of the list, so
    // this turns false and the arrows move the focus again.
    return std::any_of(inSight.begin(), inSight.end(),
                       [](engine::Button* b) { return b->gameObject().tag == tags::kSwipeButton; });
}

}  // namespace

std::vector<engine::Button*> MenuKeys::buttonsInSight() const {
    std::vector<engine::Button*> out;
    auto& ui = engine::ui();
    for (engine::GameObject* root : engine::Engine::current().roots())
        for (engine::Button* b : root->getComponentsInChildren<engine::Button>()) {
            if (!b->interactable || !b->isActiveAndEnabled() ||
                !engine::shownOnScreen(b->gameObject()))
                continue;
            // Only what a tap on its centre would reach: nothing of a screen under a dialog.
            if (!ui.reachesOwnButton(b->gameObject())) continue;
            out.push_back(b);
        }
    std::stable_sort(out.begin(), out.end(), [](engine::Button* a, engine::Button* b) {
        const glm::vec2 p = centreOf(a->gameObject()), q = centreOf(b->gameObject());
        if (std::abs(p.y - q.y) > 40.0f) return p.y > q.y;
        return p.x < q.x;
    });
    return out;
}

void MenuKeys::showRing(engine::GameObject* on) {
    engine::GameObject* ring = ring_.get();
    if (!ring && !on) return;
    if (!ring) {
        engine::GameObject* root = engine::Engine::current().findIncludingInactive(names::kUiRoot);
        if (!root) return;
        ring = &engine::createObject("FocusRing", root);
        ring->layer = engine::kUiLayer;
        auto& s = ring->addComponent<engine::Sprite>();
        s.spriteName = "focusRing";
        // The ring lies over the button and must not catch the taps meant for it.
        s.raycastTarget = false;
        // Amber reads on the light themes as on the dark ones.
        s.color = {1.0f, 0.72f, 0.05f, 1.0f};
        s.sliceBorder = pictures::sliceBorderOf(s.spriteName);
        ring_ = ring->handle();
    }
    if (!on) {
        ring->setActive(false);
        return;
    }
    ring->setActive(true);
    auto* s = ring->getComponent<engine::Sprite>();
    const engine::Widget* w = on->getComponent<engine::Sprite>();
    if (!w) w = on->getComponent<engine::Label>();
    const glm::vec2 size = w ? w->canvasSize() : glm::vec2(120.0f);
    const glm::vec2 c = w ? w->canvasCenter() : centreOf(*on);
    ring->transform().setPosition({c, 0.0f});
    // A round button (a disc, an icon) gets a margin; a pill is outlined on its own edge.
    const auto* own = on->getComponent<engine::Sprite>();
    const bool pill = own && own->spriteName == "button";
    // A disc of 100 by 100 gets a ring of 124 by 124; a pill's ring has the pill's own size.
    const float margin = pill ? 0.0f : 24.0f;
    s->width = size.x + margin;
    s->height = size.y + margin;
    s->sliceScale = s->height / pictures::kButtonPixelHeight;
    // Over the button and its caption: an outline hides nothing.
    s->depth = (w ? w->depth : 5) + 2;
}

void MenuKeys::update() {
    const auto& in = engine::input();
    // A piece steered by keys, or an armed hammer, takes Tab, Space and the pad's A for itself.
    if (camera_link::pieceSteered() || Powerups::useHammer()) {
        // Only the ring goes. focus_ stays, so the ring returns to the same button if that is
        // still on screen.
        showRing(nullptr);
        return;
    }
    const bool anyKey =
        in.getKeyDown(engine::Key::Tab) || in.getKeyDown(engine::Key::DownArrow) ||
        in.getKeyDown(engine::Key::RightArrow) || in.getKeyDown(engine::Key::UpArrow) ||
        in.getKeyDown(engine::Key::LeftArrow) || in.getKeyDown(engine::Key::Return) ||
        in.getKeyDown(engine::Key::Space) || H_Gamepad::L_Down_KeyDown ||
        H_Gamepad::L_Right_KeyDown || H_Gamepad::L_Up_KeyDown || H_Gamepad::L_Left_KeyDown ||
        H_Gamepad::R_Down_KeyDown || H_Gamepad::R_Right_KeyDown || H_Gamepad::Start_KeyDown;
    // Looking over every button is dear: only when a key asks for it.
    if (!anyKey) {
        engine::GameObject* f = focus_.get();
        if (f && !engine::shownOnScreen(*f)) focus_ = {};
        showRing(focus_.get());
        return;
    }
    const std::vector<engine::Button*> inSight = buttonsInSight();
    const bool inPlay = playing(inSight);
    std::vector<engine::GameObject*> order;
    for (engine::Button* b : inSight)
        if (b->gameObject().tag != tags::kSwipeButton) order.push_back(&b->gameObject());

    engine::GameObject* f = focus_.get();
    auto at = std::find(order.begin(), order.end(), f);
    // Covers both no focus and a focus out of reach. After this, a set f means that at points into
    // order, which the step below relies on.
    if (at == order.end()) f = nullptr;

    const bool shift = in.getKey(engine::Key::LeftShift) || in.getKey(engine::Key::RightShift);
    int move = 0;
    if (in.getKeyDown(engine::Key::Tab)) move = shift ? -1 : 1;
    if (!inPlay) {
        if (in.getKeyDown(engine::Key::DownArrow) || in.getKeyDown(engine::Key::RightArrow) ||
            H_Gamepad::L_Down_KeyDown || H_Gamepad::L_Right_KeyDown)
            move = 1;
        if (in.getKeyDown(engine::Key::UpArrow) || in.getKeyDown(engine::Key::LeftArrow) ||
            H_Gamepad::L_Up_KeyDown || H_Gamepad::L_Left_KeyDown)
            move = -1;
    }
    // Where the focus starts on a screen: its largest button (Play, Play again, Continue).
    auto main = [&]() -> engine::GameObject* {
        engine::GameObject* best = nullptr;
        // Below any real area, so even a sprite of size 0 is taken. Without a single sprite the
        // first button serves, and with no buttons the result is null.
        float area = -1.0f;
        for (engine::GameObject* o : order)
            if (auto* w = o->getComponent<engine::Sprite>()) {
                const glm::vec2 s = w->canvasSize();
                if (s.x * s.y > area) {
                    area = s.x * s.y;
                    best = o;
                }
            }
        return best ? best : order.empty() ? nullptr : order.front();
    };
    if (move != 0 && !order.empty()) {
        const int count = static_cast<int>(order.size());
        if (!f) {
            f = main();
        } else {
            int i = static_cast<int>(at - order.begin()) + move;
            // Wraps at both ends. With 4 buttons, one back from 0 gives i = -1; -1 % 4 is -1 in
            // C++, and adding 4 makes it 3, the last. One on from 3 gives 4, then 0.
            f = order[static_cast<size_t>(((i % count) + count) % count)];
        }
    }
    const bool press = in.getKeyDown(engine::Key::Return) || in.getKeyDown(engine::Key::Space) ||
                       (!inPlay && H_Gamepad::R_Down_KeyDown);
    // A press with no focus yet clicks the main button at once; in play it does nothing, so a
    // stray Space starts nothing.
    if (press && !f && !inPlay) f = main();
    focus_ = f ? f->handle() : engine::Handle{};
    showRing(f);
    if (press && f) {
        // Last, with focus and ring already settled, because the action may hide the button or ask
        // for another scene.
        click(*f);
        return;
    }
    // Calls the handler directly, as its own update listens only for the Back and Escape keys.
    if (H_Gamepad::R_Right_KeyDown && !inPlay)
        if (engine::GameObject* b = backKey.get())
            if (auto* h = b->getComponent<AndroidHandleControl>()) h->back();
    if (H_Gamepad::Start_KeyDown && inPlay)
        if (engine::GameObject* pause = engine::find("btnPause")) click(*pause);
}
