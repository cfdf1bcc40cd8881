#include "game/roll/dice_roll_control.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/timed_reward.h"
#include "engine/ui.h"
#include "game/content/sounds.h"
#include "game/content/themes.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/roll/daily_panel.h"

namespace {

DiceRollControl* controller() {
    engine::GameObject* s = engine::find(names::kScript);
    return s ? s->getComponent<DiceRollControl>() : nullptr;
}

template <class T>
T* part(engine::Handle h) {
    engine::GameObject* o = h.get();
    return o ? o->getComponent<T>() : nullptr;
}

void addOne(game::ProfileStore& profile, const char* powerup) {
    if (const powerups::Kind* k = powerups::byName(powerup))
        profile.change([k](model::Profile& p) { return p.grant(k->countKey, 1); });
}

}  // namespace

// ---------------------------------------------------------------- faces

void DiceControl::onTriggerEnter(engine::GameObject& other) {
    if (other.name != "GroundTrigger") return;
    if (DiceRollControl* c = controller()) c->faceTouched(die, face, true);
}

void DiceControl::onTriggerExit(engine::GameObject& other) {
    if (other.name != "GroundTrigger") return;
    if (DiceRollControl* c = controller()) c->faceTouched(die, face, false);
}

// ---------------------------------------------------------------- shadows

void DiceShadow::lateUpdate() {
    engine::GameObject* d = die.get();
    if (!d) return;
    const glm::vec3 p = d->transform().position();
    const float lift = std::max(0.0f, p.y - dice::kDieSize / 2);
    engine::Transform& t = transform();
    t.setPosition({p.x, 0.01f, p.z});
    t.setLocalScale(glm::vec3(dice::kDieSize * (1.5f + 0.25f * lift)));
    if (auto* m = gameObject().getComponent<engine::MeshRenderer>())
        m->material().color.w = alpha / (1.0f + 0.6f * lift);
}

// ---------------------------------------------------------------- the panel

glm::vec4 GotItMenuControl::discColour(const dice::Prize& p, size_t powerup) const {
    if (powerup < p.powerups.size() && p.powerups[powerup])
        if (const powerups::Kind* k = powerups::byName(p.powerups[powerup]))
            if (static_cast<size_t>(k->themeEntry) < theme.size())
                return theme[static_cast<size_t>(k->themeEntry)];
    return p.ink;
}

void GotItMenuControl::ShowCurrent(const std::string& text) {
    engine::GameObject* icon = sprtIcon.get();
    engine::GameObject* all = spriteAll.get();
    // A prize after the jackpot or an empty one shows its icon again.
    if (icon) icon->setActive(true);
    if (all) all->setActive(false);
    auto* info = part<engine::Label>(lblInfo);
    auto* count = part<engine::Label>(lblCount);
    auto* s = part<engine::Sprite>(sprtIcon);
    const dice::Prize* p = dice::prizeNamed(text);
    if (!p) return;
    if (info) info->text = p->shown;
    switch (p->panel) {
        case dice::Prize::Panel::One:
            if (s) s->spriteName = p->icon;
            if (auto* bg = part<engine::Sprite>(sprtIconBg)) bg->color = discColour(*p);
            if (count) count->text = "x1";
            break;
        case dice::Prize::Panel::Nothing:
            if (count) count->text = "";
            if (icon) icon->setActive(false);
            break;
        case dice::Prize::Panel::Jackpot:
            if (icon) icon->setActive(false);
            if (all) all->setActive(true);
            break;
    }
}

// ---------------------------------------------------------------- the roll

const char* DiceRollControl::stateName(State s) {
    switch (s) {
        case State::Spinning:
            return "spinning";
        case State::Falling:
            return "falling";
        case State::Showing:
            return "showing";
        case State::Done:
            return "done";
    }
    return "?";
}

void DiceRollControl::awake() {
    confirmCount = 0;
    if (std::optional<daily::OpenRoll> o = daily::openRoll()) {
        // Finishing a roll already claimed: no new claim, and no prize given twice.
        open_ = *o;
        engine::log("DAILY ROLL RESUMED");
    } else {
        // The roll is taken as it starts, and on disk before a die moves: a kill from here on
        // never gives it again.
        open_ = {};
        open_.runSeed = engine::random().seed();
        open_.rollAt = engine::trustedNow();
        DailyPanel::ResetDaily();
        daily::storeOpenRoll(open_);
        if (!ctx->profile.flush()) engine::log("DAILY ROLL CLAIM NOT SAVED");
    }
    for (int i = 0; i < 2; ++i) {
        Die& d = dice_[static_cast<size_t>(i)];
        d.stream.setSeed(dice::streamSeed(open_.runSeed, static_cast<uint64_t>(open_.rollAt), i));
        d.spinAxis = dice::randomAxis(d.stream);
        d.spinRate = d.stream.range(500.0f, 900.0f);
        if (engine::GameObject* o = dieObject(i)) o->setActive(true);
    }
    if (!open_.prizes[0].empty()) {
        showTaken(0);
        // As after the first prize's confirm: the next tap drops die 2.
        confirmCount = 1;
        mode = 1;
        caption(kTapForDieTwo);
    }
}

void DiceRollControl::showTaken(int i) {
    Die& d = dice_[static_cast<size_t>(i)];
    d.prize = open_.prizes[static_cast<size_t>(i)];
    currentBonus = d.prize;
    const auto& all = dice::prizes();
    const int face = static_cast<int>(std::find(all.begin(), all.end(), d.prize) - all.begin());
    d.judge.resumed(face);
    (i == 0 ? stopDice1 : stopDice2) = true;
    engine::GameObject* o = dieObject(i);
    if (!o) return;
    // On the tray where it would have come to rest, its prize face up.
    o->transform().setRotation(
        dice::turnBetween(dice::faceNormal(face), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)));
    glm::vec3 at = o->transform().position();
    at.y = dice::kDieSize / 2;
    o->transform().setPosition(at);
    if (auto* rb = o->getComponent<engine::Rigidbody>()) {
        rb->isKinematic = false;
        rb->setVelocity(glm::vec3(0));
        rb->setAngularVelocity(glm::vec3(0));
    }
}

void DiceRollControl::faceTouched(int die, int face, bool touching) {
    if (die < 0 || die > 1 || face < 0 || face > 5) return;
    unsigned& t = dice_[static_cast<size_t>(die)].touching;
    Die& d = dice_[static_cast<size_t>(die)];
    if (touching && !d.landed && state_ == State::Falling && die == current()) {
        d.landed = true;
        sounds::play(sounds::Cue::DiceLand);
    }
    if (touching)
        t |= 1u << face;
    else
        t &= ~(1u << face);
}

void DiceRollControl::toss(int i) {
    engine::GameObject* o = dieObject(i);
    if (!o) return;
    Die& d = dice_[static_cast<size_t>(i)];
    const dice::Throw t = dice::drawThrow(d.stream, i);
    d.judge.tossed();
    d.landed = false;
    o->transform().setPosition(t.position);
    o->transform().setRotation(t.rotation);
    if (auto* rb = o->getComponent<engine::Rigidbody>()) {
        rb->isKinematic = false;
        rb->setVelocity(t.velocity);
        rb->setAngularVelocity(t.spin);
    }
}

void DiceRollControl::caption(const char* text) {
    if (auto* l = part<engine::Label>(lblRoll)) l->text = text;
}

void DiceRollControl::release(int i) {
    (i == 0 ? stopDice1 : stopDice2) = true;
    // Nothing to tap while it falls; the panel speaks next.
    caption("");
    state_ = State::Falling;
    toss(i);
}

void DiceRollControl::grant(const std::string& prize, engine::Random& stream) {
    if (const dice::Prize* p = dice::prizeNamed(prize))
        for (const char* powerup : p->powerups)
            if (powerup) addOne(ctx->profile, powerup);
    if (prize == "theme") {
        // A theme from 2 to 13, never the one already chosen: the prize must change something.
        const int current = ctx->profile.get().selectedTheme();
        const bool inRange = current >= 2 && current <= 13;
        int t = 2 + stream.range(0, inRange ? 11 : 12);
        if (inRange && t >= current) ++t;
        ctx->profile.set(model::ProfileKey::SelectedTheme, t);
    }
    granted->push_back(prize);
    // On disk before the panel says so.
    if (!ctx->profile.flush()) engine::log("DICE PRIZE NOT SAVED: " + prize);
}

void DiceRollControl::award(int i, int face) {
    Die& d = dice_[static_cast<size_t>(i)];
    engine::GameObject* o = dieObject(i);
    const DiceControl* f = nullptr;
    if (o)
        for (auto* c : o->getComponentsInChildren<DiceControl>())
            if (c->face == face) f = c;
    d.prize = f ? f->bonusName : dice::prizes()[static_cast<size_t>(face)];
    currentBonus = d.prize;
    engine::log(d.prize);
    // The roll's record goes to disk in the prize's own flush: granted once, whatever happens.
    open_.prizes[static_cast<size_t>(i)] = d.prize;
    if (open_.prizes[0].empty() || open_.prizes[1].empty())
        daily::storeOpenRoll(open_);
    else
        daily::closeOpenRoll();
    grant(d.prize, d.stream);
    sounds::play(sounds::prize(d.prize));
    if (auto* panel = part<GotItMenuControl>(gotItMenu)) panel->ShowCurrent(d.prize);
    if (engine::GameObject* p = gotItMenu.get()) p->setActive(true);
    state_ = State::Showing;
}

void DiceRollControl::update() {
    const float dt = engine::time().deltaTime;
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* o = dieObject(i);
        if (!o) continue;
        Die& d = dice_[static_cast<size_t>(i)];
        const bool stopped = i == 0 ? stopDice1 : stopDice2;
        if (!stopped) {
            // Held in the air, turning on an axis of its own; nothing here draws at random,
            // so how long the player watches changes no throw.
            engine::Transform& t = o->transform();
            t.setRotation(t.rotation() * glm::angleAxis(glm::radians(d.spinRate * dt), d.spinAxis));
            continue;
        }
        if (state_ != State::Falling || i != current()) continue;
        auto* rb = o->getComponent<engine::Rigidbody>();
        if (!rb) continue;
        dice::Seen s;
        s.position = o->transform().position();
        s.rotation = o->transform().rotation();
        s.velocity = rb->velocity();
        s.spin = rb->angularVelocity();
        // One face flat on the ground, or none that counts.
        s.groundFace = std::popcount(d.touching) == 1 ? std::countr_zero(d.touching) : -1;
        switch (d.judge.judge(dt, s)) {
            case dice::Judge::Verdict::Award:
                award(i, d.judge.face());
                break;
            case dice::Judge::Verdict::Nudge: {
                const dice::Nudge n = dice::drawNudge(d.stream);
                rb->addImpulse(n.impulse, n.at);
                break;
            }
            case dice::Judge::Verdict::Retoss:
                engine::log("DIE TOSSED AGAIN");
                toss(i);
                break;
            case dice::Judge::Verdict::None:
                break;
        }
    }

    auto& in = engine::input();
    if (in.getKeyDown(engine::Key::Back) || in.getKeyDown(engine::Key::Escape) ||
        in.getKeyDown(engine::joystickButton(1))) {
        Leave();
        return;
    }
    // Without a pointer: Space, Enter or the pad's A tap, and confirm a prize on show.
    const bool key = in.getKeyDown(engine::Key::Space) || in.getKeyDown(engine::Key::Return) ||
                     in.getKeyDown(engine::joystickButton(2));
    if (key && state_ == State::Showing) {
        MenuClicked();
        return;
    }
    bool tapped = key || in.getMouseButtonDown(0);
    for (const engine::Touch& t : in.touches())
        tapped = tapped || t.phase == engine::TouchPhase::Began;
    // The panel's button answers taps while a prize shows.
    if (!tapped || state_ != State::Spinning) return;
    ++mode;
    if (mode < 2) {
        caption(N_("Stop"));
        return;
    }
    if (current() == 0 && !stopDice1) release(0);
    if (current() == 1 && !stopDice2) release(1);
}

void DiceRollControl::MenuClicked() {
    // Only a prize on show can be confirmed: a second press while Scene1 loads drops nothing.
    if (state_ != State::Showing) return;
    if (engine::GameObject* p = gotItMenu.get()) p->setActive(false);
    if (confirmCount == 0) {
        confirmCount = 1;
        state_ = State::Spinning;
        caption(kTapForDieTwo);
        return;
    }
    state_ = State::Done;
    MainSingleton::canGetDaily = false;
    engine::loadScene(names::kScene1);
}

void DiceRollControl::Leave() {
    if (state_ == State::Done) return;
    state_ = State::Done;
    // A die still to award keeps the roll open, and a die in the air is thrown again, from
    // the same stream, when the roll is finished.
    if (!daily::openRoll()) MainSingleton::canGetDaily = false;
    engine::loadScene(names::kScene1);
}
