#include "game/scenes/roll_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/content/themes.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/roll/dice.h"
#include "game/roll/dice_roll_control.h"
#include "game/scenes/music_director.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

namespace {

// A solid of the tray: the collider as tall as `half` says; drawn only `drawnHeight` tall
// (the walls are high so no die leaves, low in the picture so they hide none).
engine::GameObject& traySolid(const std::string& name, glm::vec3 half, glm::vec3 at,
                              float drawnHeight, glm::vec4 color) {
    engine::GameObject& o = engine::createObject(name);
    o.transform().setPosition(at);
    auto& c = o.addComponent<engine::BoxCollider>();
    // `half` holds half extents while the collider takes full ones, hence the doubling here and at
    // the other boxes.
    c.size = half * 2.0f;
    c.friction = dice::kTrayFriction;
    c.restitution = dice::kTrayRestitution;
    engine::GameObject& look = engine::createObject(name + "Look", &o);
    const float bottom = -half.y;
    // The drawn box stands on the collider's bottom. With half.y = 2 and drawnHeight = 0.5 its
    // centre is at -2 + 0.25 = -1.75, so it fills -2 to -1.5 and the collider goes on unseen up to
    // 2.
    look.transform().setLocalPosition({0, bottom + drawnHeight / 2, 0});
    look.transform().setLocalScale({half.x * 2, drawnHeight, half.z * 2});
    auto& m = look.addComponent<engine::MeshRenderer>();
    m.material().color = color;
    m.material().rim = 0.4f;
    return o;
}

// The turn that makes a quad (which faces -Z) face along n.
glm::quat facing(glm::vec3 n) {
    return dice::turnBetween(glm::vec3(0, 0, -1), n, glm::vec3(0, 1, 0));
}

// What a die looks like: a cube with rounded-off edges (three crossed slabs over a smaller
// core read as a bevel under the light), each face with its prize's symbol.
void dieLook(engine::GameObject& die, glm::vec4 color) {
    constexpr float kInset = 0.88f;
    // Each of the last three boxes is full length along one axis and 0.88 across the other two, so
    // along the cube's edges the outline steps back by 0.06 of the die's size on either side.
    // These parts are only drawn; the collider stays a plain cube.
    const glm::vec3 slabs[4] = {
        glm::vec3(kInset * 0.97f), {1, kInset, kInset}, {kInset, 1, kInset}, {kInset, kInset, 1}};
    for (const glm::vec3& sc : slabs) {
        engine::GameObject& part = engine::createObject(die.name + "Body", &die);
        part.transform().setLocalScale(sc * dice::kDieSize);
        auto& m = part.addComponent<engine::MeshRenderer>();
        m.material().color = color;
        m.material().rim = 0.35f;
    }
    for (int f = 0; f < 6; ++f) {
        // The face number picks the prize here and again in buildDie for the trigger, so both
        // lists must keep the same order or a die would show one prize and report another.
        const dice::Prize& prize = dice::prizeTable()[static_cast<size_t>(f)];
        engine::GameObject& q = engine::createObject(die.name + "Symbol", &die);
        const glm::vec3 n = dice::faceNormal(f);
        // The face lies at 0.5 of the die's size from the centre; 0.503 lifts the symbol just off
        // it, so that the two surfaces do not flicker through each other.
        q.transform().setLocalPosition(n * (dice::kDieSize * 0.503f));
        q.transform().setLocalRotation(facing(n));
        q.transform().setLocalScale(glm::vec3(dice::kDieSize * 0.72f));
        auto& m = q.addComponent<engine::MeshRenderer>();
        m.mesh = engine::MeshRenderer::Mesh::Quad;
        m.translucent = true;
        m.material().texture = prize.icon;
        m.material().color = prize.ink;
        m.material().rim = 0.0f;
    }
}

engine::GameObject& buildDie(const std::string& name, int die, glm::vec3 at, glm::vec4 color) {
    engine::GameObject& o = engine::createObject(name);
    o.transform().setPosition(at);
    auto& c = o.addComponent<engine::BoxCollider>();
    c.size = glm::vec3(dice::kDieSize);
    c.friction = dice::kDieFriction;
    c.restitution = dice::kDieRestitution;
    auto& rb = o.addComponent<engine::Rigidbody>();
    // While the body is kinematic, gravity and collisions do not move it, so the die hangs at its
    // drop height until this flag is cleared.
    rb.isKinematic = true;
    rb.drag = dice::kDieDrag;
    rb.angularDrag = dice::kDieAngularDrag;
    dieLook(o, color);
    // One trigger per face, as children so that they tumble with the die. Each carries the die's
    // number, the face's number and the prize name, which lets a contact be traced back to one
    // face of one die.
    for (int f = 0; f < 6; ++f) {
        engine::GameObject& face = engine::createObject(name + "Face" + std::to_string(f), &o);
        face.transform().setLocalPosition(dice::faceTriggerCentre(f));
        auto& t = face.addComponent<engine::BoxCollider>();
        t.isTrigger = true;
        t.size = dice::faceTriggerHalf(f) * 2.0f;
        auto& dc = face.addComponent<DiceControl>();
        dc.bonusName = dice::prizes()[static_cast<size_t>(f)];
        dc.die = die;
        dc.face = f;
    }
    return o;
}

void addCamera(const std::vector<glm::vec4>& theme) {
    engine::GameObject& cam = engine::createObject("RollCamera");
    cam.tag = tags::kMainCamera;
    auto& camera = cam.addComponent<engine::Camera>();
    camera.backgroundColor = theme[8] * 0.35f + glm::vec4(0, 0, 0, 0.65f);
    camera.fieldOfView = 50.0f;
    // Nothing comes nearer than the dice's drop, well beyond this: a near plane close to the eye
    // would spend a 16-bit depth buffer there, and the symbols and shadows just above their
    // surfaces would then fight them in stripes.
    camera.nearClipPlane = 5.0f;
    // The dice and prizes are heard as every sound is: from the main camera.
    cam.addComponent<engine::AudioSource>();
    // From above the near rim, so that the whole tray shows over the prize panel.
    cam.transform().setPosition({0, 15.5f, -7.0f});
    cam.transform().setEulerAngles({63.0f, 0, 0});
}

void addTray(const std::vector<glm::vec4>& theme) {
    const glm::vec4 felt{0.10f, 0.38f, 0.26f, 1};
    const glm::vec4 rim = theme[9] * 0.8f + glm::vec4(0, 0, 0, 0.2f);
    // The floor shows its whole thickness; the walls only their lower half, to keep the dice in
    // view.
    bool floor = true;
    for (const dice::Box& b : dice::trayBoxes()) {
        traySolid(b.name, b.half, b.centre, floor ? 2 * b.half.y : 0.5f, floor ? felt : rim);
        floor = false;
    }
    const dice::Box gb = dice::groundTrigger();
    engine::GameObject& ground = engine::createObject(gb.name);
    ground.transform().setPosition(gb.centre);
    auto& g = ground.addComponent<engine::BoxCollider>();
    g.isTrigger = true;
    g.size = gb.half * 2.0f;
}

struct Dice {
    engine::GameObject* first;
    engine::GameObject* second;
};

// Each with the shadow that follows it over the felt.
Dice addDice() {
    const glm::vec4 ivory{0.96f, 0.94f, 0.88f, 1};
    engine::GameObject& d1 = buildDie("dice1", 0, {-1.2f, dice::kDropHeight, 0}, ivory);
    engine::GameObject& d2 = buildDie("dice2", 1, {1.2f, dice::kDropHeight, 0}, ivory);
    for (engine::GameObject* d : {&d1, &d2}) {
        engine::GameObject& sh = engine::createObject(d->name + "Shadow");
        sh.transform().setEulerAngles({90, 0, 0});
        auto& m = sh.addComponent<engine::MeshRenderer>();
        m.mesh = engine::MeshRenderer::Mesh::Quad;
        m.translucent = true;
        m.material().texture = "shadow";
        m.material().color = {0, 0, 0, 0.45f};
        m.material().rim = 0.0f;
        sh.addComponent<DiceShadow>().die = d->handle();
    }
    return {&d1, &d2};
}

struct RollUi {
    engine::GameObject* hint;
    engine::GameObject* panel;
};

RollUi addRollUi(const std::vector<glm::vec4>& theme) {
    // The hint and the prize panel.
    engine::GameObject& ui = uiObject("ROLLUI", nullptr, {0, 0});
    engine::GameObject& hint = uiObject("lblRoll", &ui, {0, 760});
    auto& hl = label(hint, N_("Tap to roll"), 72, true, 5);
    hl.width = 1000;
    hl.color = theme[9];
    engine::GameObject& panel = uiObject("gotItMenu", &ui, {0, -640});
    sprite(panel, "panel", 900, 540, 20);
    engine::GameObject& info = uiObject("lblInfo", &panel, {0, 190});
    label(info, "", 60, true, 22).width = 860;
    // The icon's disc is its child, so that it goes when the icon goes.
    engine::GameObject& icon = uiObject("sprtIcon", &panel, {-120, 40});
    sprite(icon, "Powerup-Destroy", 120, 120, 22).raycastTarget = false;
    engine::GameObject& iconBg = uiObject("prizeIconBg", &icon, {0, 0});
    sprite(iconBg, "disc", 170, 170, 21).color = theme[0];
    engine::GameObject& count = uiObject("lblCount", &panel, {90, 40});
    label(count, "", 72, true, 22);
    // The jackpot: all three power-ups at once.
    engine::GameObject& all = uiObject("spriteAll", &panel, {0, 40});
    auto& got = panel.addComponent<GotItMenuControl>();
    got.theme = theme;
    int shownAll = 0;
    for (const dice::Prize& p : dice::prizeTable()) {
        if (!p.powerups[0] || p.powerups[1]) continue;  // those adding one power-up each
        const float x = -220.0f + 220.0f * static_cast<float>(shownAll);
        engine::GameObject& bg = uiObject("spriteAllBg", &all, {x, 0});
        sprite(bg, "disc", 170, 170, 21).color = got.discColour(p);
        engine::GameObject& ic = uiObject("spriteAllIcon", &all, {x, 0});
        sprite(ic, p.icon, 120, 120, 22).raycastTarget = false;
        ++shownAll;
    }
    all.setActive(false);
    engine::GameObject& ok =
        menuButton("btnGotIt", &panel, {0, -170}, {600, 130}, theme[3], N_("GOT IT"), 60, 22);
    bind(ok, [](MainButtons&) {
        if (engine::GameObject* s = engine::find(names::kScript))
            if (auto* c = s->getComponent<DiceRollControl>()) c->MenuClicked();
    });
    got.lblInfo = info.handle();
    got.lblCount = count.handle();
    got.sprtIcon = icon.handle();
    got.sprtIconBg = iconBg.handle();
    got.spriteAll = all.handle();
    panel.setActive(false);
    return {&hint, &panel};
}

}  // namespace

void buildRollScene() {
    const int themeNo = themes::fromStored(game::profile().selectedTheme());
    const std::vector<glm::vec4>& theme = themes::colors(themeNo);
    addCamera(theme);
    addTray(theme);
    const Dice both = addDice();
    const RollUi ui = addRollUi(theme);

    engine::GameObject& script = engine::createObject(names::kScript);
    auto& roll = script.addComponent<DiceRollControl>();
    roll.dice1 = both.first->handle();
    roll.dice2 = both.second->handle();
    roll.gotItMenu = ui.panel->handle();
    roll.lblRoll = ui.hint->handle();
    roll.ctx = &game::context();
    script.addComponent<MusicDirector>().menuOnly = true;
}
