#include "game/rewards/powerups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/pointer.h"
#include "engine/ui.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/camera/h_gamepad.h"
#include "game/content/sounds.h"
#include "game/content/themes.h"
#include "game/core/game_record_keeper.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/play/match_control.h"
#include "game/play/save_game_system.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/main_singleton.h"

namespace {

const powerups::Kind& kHammer = powerups::kinds()[0];
const powerups::Kind& kChange = powerups::kinds()[1];
const powerups::Kind& kDouble = powerups::kinds()[2];

void setShown(const engine::Handle& h, bool shown) {
    if (engine::GameObject* o = h.get())
        if (o->activeSelf() != shown) o->setActive(shown);
}
engine::GameObject* byName(const char* name) {
    return engine::Engine::current().findIncludingInactive(name);
}

// A game is on the board and still going: the only time a power-up can be spent.
MatchControl* runningGame(engine::GameObject& script) {
    auto* match = script.getComponent<MatchControl>();
    if (!MainCubeCreate::gameStarted || !match || !match->enabled() || match->gameover())
        return nullptr;
    return match;
}

}  // namespace

int& Powerups::countOf(const powerups::Kind& k) {
    if (&k == &kHammer) return hammerUse;
    if (&k == &kChange) return changeUse;
    return doubleUse;
}

void Powerups::awake() {
    model::resetDoubler(ctx->session);
    UpdateStats();
    // A video's grant lands after this frame's update: the counts show it at once all the same.
    game::listen(*this, [this](const model::Event& e) {
        if (e.type == model::EventType::RewardGranted) UpdateStats();
    });
    if (engine::GameObject* o = byName("BestScoreMain")) bestScoreMain_ = o->handle();
    showBestScore();
}

void Powerups::showBestScore() {
    // Read each time: a game over or a reset may have changed them since the scene began.
    highScore = ctx->profile.get().highScore();
    highscoreRubic = ctx->profile.get().highscoreRubic();
    engine::GameObject* o = bestScoreMain_.get();
    auto* label = o ? o->getComponent<engine::Label>() : nullptr;
    if (!label) return;
    const std::string text =
        powerups::scoreText(MainSingleton::colorGameMode() ? highscoreRubic : highScore);
    if (label->text != text) label->text = text;
}

void Powerups::UpdateStats() {
    for (const powerups::Kind& k : powerups::kinds()) {
        countOf(k) = powerups::storedCount(k);
        const engine::Handle& l = &k == &kHammer   ? lblHammerLeft
                                  : &k == &kChange ? lblChangeLeft
                                                   : lblDoubleLeft;
        const std::string text = std::to_string(countOf(k));
        if (engine::GameObject* o = l.get())
            if (auto* label = o->getComponent<engine::Label>(); label && label->text != text)
                label->text = text;
    }
}

// One spent: the count, its label and the store, then its event.
void Powerups::spend(const powerups::Kind& k) {
    ctx->profile.change([&k](model::Profile& p) { return p.grant(k.countKey, -1); });
    UpdateStats();
    sounds::play(sounds::powerup(static_cast<int>(&k - powerups::kinds().data())));
    AnalyticsEventControl::Raise(k.usedEvent);
}

void Powerups::update() {
    showBestScore();
    // The profile owns the counts: a dice prize or a video may have changed them.
    UpdateStats();
    keys();
    // A daily game's score is the player's skill alone.
    if (game::dailyGame()) useHammer() = useChange() = useDouble() = false;
    serveHammer();
    serveChange();
    serveDouble();
    setShown(doublePointText, model::settleDouble(ctx->session));
}

namespace {
void clickIfShown(const char* name) {
    engine::GameObject* o = engine::Engine::current().findIncludingInactive(name);
    if (!o || !o->activeInHierarchy()) return;
    // As a click on it: every component of the button hears it.
    const auto& comps = o->components();
    for (size_t i = 0; i < comps.size(); ++i) comps[i]->onClick();
}
}  // namespace

// The screens over the game, in one pass over the UI's roots (no name search each frame).
Powerups::Over Powerups::screenOver() {
    engine::GameObject* root = uiRoot_.get();
    if (!root) {
        root = engine::Engine::current().findIncludingInactive(names::kUiRoot);
        if (root) uiRoot_ = root->handle();
    }
    Over out;
    if (!root) return out;
    for (engine::GameObject* c : root->children()) {
        if (!c->activeSelf()) continue;
        const std::string& n = c->name;
        if (n == "VIDEO")
            out.video = true;
        else if (n == "MENU_RECEIVED")
            out.received = true;
        else if (n == "MENU_BUYPOWER")
            out.offer = true;
        else if (n == "NOTICE")
            out.notice = out.other = true;
        else if (n == "PAUSEMENU" || n == "QUITMENU" || n == "GAMEOVER" || n == "SETTINGS" ||
                 n == "RATEMENU" || n == "THEMEMENU" || n == "LEADERBOARD")
            out.other = true;
    }
    return out;
}

// H, C (served by the placement controller), B; with the hammer armed Tab picks the next cube
// in view and Space strikes it. On a gamepad: X, Select and L2; with the hammer armed R2 picks
// and A strikes. Clear of the keys that play pieces and turn the cube (1 2 3, W A S D, arrows,
// Enter, Escape; L1 Y R1, A B, the cross). The offer, the reward panel and the simulated video
// answer W, V, X, Space and S, or Start.
void Powerups::keys() {
    const engine::Input& in = engine::input();
    const Over over = screenOver();
    // A notice is over every screen: the keys of those under it wait until it is closed.
    if (over.notice) return;
    if (over.video) {
        if (in.getKeyDown(engine::Key::S) || H_Gamepad::Select_KeyDown)
            clickIfShown("btnSkipVideo");
        return;
    }
    if (over.received) {
        if (in.getKeyDown(engine::Key::Space) || H_Gamepad::Start_KeyDown)
            clickIfShown("confirmReceived");
        return;
    }
    if (over.offer) {
        if (in.getKeyDown(engine::Key::W) || H_Gamepad::Start_KeyDown)
            clickIfShown("btnWatchAndWin");
        if (in.getKeyDown(engine::Key::V) || H_Gamepad::R1_KeyDown) clickIfShown("btnWatchAd");
        if (in.getKeyDown(engine::Key::X) || H_Gamepad::Select_KeyDown)
            clickIfShown("btnCloseBuyPower");
        return;
    }
    if (over.other || !runningGame(gameObject())) return;
    model::Session& s = ctx->session;
    if (in.getKeyDown(engine::Key::H) || H_Gamepad::R_Left_KeyDown) model::toggleHammer(s);
    if (H_Gamepad::Select_KeyDown) model::askChange(s);
    if (in.getKeyDown(engine::Key::B) || (H_Gamepad::L2_KeyDown && !useHammer())) {
        engine::GameObject* b = doubleButton.get();
        auto* button = b ? b->getComponent<engine::Button>() : nullptr;
        if (!button || button->enabled()) model::askDouble(s);  // the button's own once a game
    }
    if (!useHammer()) {
        hammerTarget_ = -1;
        showTarget();
        return;
    }
    if (in.getKeyDown(engine::Key::Tab) || H_Gamepad::R2_KeyDown) moveHammerTarget();
    if (hammerTarget_ >= 0 && !ctx->session.board.occupied(hammerTarget_)) hammerTarget_ = -1;
    if ((in.getKeyDown(engine::Key::Space) || H_Gamepad::R_Down_KeyDown) && hammerTarget_ >= 0 &&
        hammerUse > 0) {
        const int k = hammerTarget_;
        hammerTarget_ = -1;
        hammerCell(k);
    }
    showTarget();
}

// The next cube after the current target that the camera can see, by cell index.
void Powerups::moveHammerTarget() {
    const model::Board& b = ctx->session.board;
    engine::Camera* cam = engine::Camera::main();
    auto* builder = getComponent<MainCubeCreate>();
    if (!cam || !builder || !builder->allCubes) return;
    const int n = b.cellCount();
    for (int step = 1; step <= n; ++step) {
        const int k = (hammerTarget_ + step + n) % n;
        if (!b.occupied(k) || k >= static_cast<int>(builder->allCubes->size())) continue;
        engine::GameObject* cell = (*builder->allCubes)[static_cast<size_t>(k)].get();
        if (!cell) continue;
        // In view: a cast towards it meets this cell first.
        const glm::vec3 s = cam->worldToScreenPoint(cell->transform().position());
        if (s.z <= 0) continue;
        const engine::RaycastHit hit = engine::raycast(cam->screenPointToRay({s.x, s.y}), 500.0f);
        if (!hit || hit.object.get() != cell) continue;
        hammerTarget_ = k;
        return;
    }
}

void Powerups::showTarget() {
    engine::GameObject* marker = targetMarker.get();
    if (!marker) return;
    auto* builder = getComponent<MainCubeCreate>();
    engine::Camera* cam = engine::Camera::main();
    engine::GameObject* cell = nullptr;
    if (hammerTarget_ >= 0 && builder && builder->allCubes &&
        hammerTarget_ < static_cast<int>(builder->allCubes->size()))
        cell = (*builder->allCubes)[static_cast<size_t>(hammerTarget_)].get();
    if (!cell || !cam) {
        if (marker->activeSelf()) marker->setActive(false);
        return;
    }
    const glm::vec3 s = cam->worldToScreenPoint(cell->transform().position());
    const glm::vec2 c = engine::ui().screenToCanvas({s.x, s.y});
    marker->transform().setPosition({c, 0.0f});
    if (!marker->activeSelf()) marker->setActive(true);
}

void Powerups::pulseHammer(bool on) {
    engine::GameObject* b = hammerButton.get();
    auto* t = b ? b->getComponent<engine::TweenScale>() : nullptr;
    if (!t) return;
    if (on) {
        t->style = engine::Tweener::Style::PingPong;
        t->playForward();
    } else {
        t->style = engine::Tweener::Style::Once;
        t->playReverse();
    }
}

bool Powerups::hammerCell(int k) {
    model::Session& s = ctx->session;
    if (!s.board.occupied(k)) return false;
    auto* builder = getComponent<MainCubeCreate>();
    if (!builder || !builder->allCubes || k >= static_cast<int>(builder->allCubes->size()))
        return false;
    engine::GameObject* cell = (*builder->allCubes)[static_cast<size_t>(k)].get();
    if (!cell) return false;
    if (!cell->children().empty()) engine::destroy(cell->children().front());
    s.board.clear(k);
    if (auto* mc = cell->getComponent<MainCube>()) mc->setFree();
    model::disarmHammer(s);
    game::recordMove({model::MoveKind::Hammer, 0, {k}});
    spend(kHammer);
    // The freed cell and the spent hammer go into one commit: a kill can lose both or neither.
    if (auto* saver = getComponent<SaveGameSystem>(); saver && saver->enabled()) saver->SaveNow();
    ctx->profile.flush();
    return true;
}

void Powerups::serveHammer() {
    if (!useHammer()) {
        setShown(destroyCubeText, false);
        if (onceHammer) {
            pulseHammer(false);
            onceHammer = false;
        }
        return;
    }
    if (hammerUse <= 0) {
        setShown(destroyCubeText, false);
        model::disarmHammer(ctx->session);
        MainSingleton::currentPow = kHammer.name;
        SummonBuyScreen(kHammer.name);
        return;
    }
    setShown(destroyCubeText, true);
    if (!onceHammer) {
        pulseHammer(true);
        onceHammer = true;
    }
    // Only a tap on the board counts: a release the UI took (a button over the board), one that
    // dropped a piece, or the end of a turn of the camera is not a blow.
    const engine::Gesture& g = engine::pointer().slot(0);
    if (!g.released || !g.click || g.owner != engine::PointerOwner::Camera) return;
    if (!runningGame(gameObject())) return;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const engine::RaycastHit hit = engine::raycast(cam->screenPointToRay(g.position), 500.0f);
    engine::GameObject* o = hit ? hit.object.get() : nullptr;
    if (!o || o->tag != tags::kMainCube) return;
    auto* cell = o->getComponent<MainCube>();
    if (!cell) return;
    const int n = ctx->session.size();
    if (!model::validSize(n)) return;
    hammerCell(model::cellIndex(n, cell->position()));
}

void Powerups::serveChange() {
    if (!useChange()) return;
    engine::GameObject& script = gameObject();
    MatchControl* match = runningGame(script);
    if (!match) {
        model::dropChangeRequest(ctx->session);
        return;
    }
    // The shape under the piece in hand must not change: the change waits for its release.
    auto* control = script.getComponent<MainControl>();
    if (control && (control->pieceInHand() || MainControl::startRay)) return;
    model::dropChangeRequest(ctx->session);
    if (changeUse <= 0) {
        MainSingleton::currentPow = kChange.name;
        SummonBuyScreen(kChange.name);
        return;
    }
    if (engine::GameObject* t = shapesChangedText.get()) {
        t->setActive(true);
        if (auto* fade = t->getComponent<engine::TweenAlpha>()) {
            fade->resetToBeginning();
            fade->playForward();
        }
    }
    for (const engine::Handle& h : buttons)
        if (engine::GameObject* o = h.get())
            if (auto* sb = o->getComponent<SwipeButton>()) sb->RefreshObjects();
    game::recordMove({model::MoveKind::Change, 0, {}});
    spend(kChange);
    // The spent change and the shapes it dealt go into one commit: a kill can lose both or
    // neither. New shapes may fit nowhere: the end check decides, and ends the game then.
    if (auto* saver = getComponent<SaveGameSystem>(); saver && saver->enabled()) saver->SaveNow();
    ctx->profile.flush();
    match->startRoutine(match->CheckEndTimer(0.3f));
}

void Powerups::serveDouble() {
    if (!useDouble()) return;
    model::dropDoubleRequest(ctx->session);
    if (!runningGame(gameObject())) return;
    if (doubleUse <= 0) {
        setShown(doublePointText, false);
        MainSingleton::currentPow = kDouble.name;
        SummonBuyScreen(kDouble.name);
        return;
    }
    model::startDouble(ctx->session, 10);
    setShown(doublePointText, true);
    if (engine::GameObject* b = doubleButton.get())
        if (auto* button = b->getComponent<engine::Button>()) button->setEnabled(false);
    game::recordMove({model::MoveKind::Double, 0, {}});
    spend(kDouble);
    // The lines paid for go with the game.
    if (auto* saver = getComponent<SaveGameSystem>(); saver && saver->enabled()) saver->SaveNow();
    ctx->profile.flush();
}

void Powerups::SummonBuyScreen(const std::string& buySku) {
    engine::GameObject* screen = byName("MENU_BUYPOWER");
    if (const powerups::Kind* k = powerups::byName(buySku)) {
        // The theme in use: the one the profile selects.
        const std::vector<glm::vec4>& theme =
            themes::colors(themes::fromStored(ctx->profile.get().selectedTheme()));
        const glm::vec4 colour = static_cast<size_t>(k->themeEntry) < theme.size()
                                     ? theme[static_cast<size_t>(k->themeEntry)]
                                     : glm::vec4(1);
        for (const char* name : {"icon_powerup_bg", "received_powerup_bg"})
            if (engine::GameObject* o = byName(name))
                if (auto* s = o->getComponent<engine::Sprite>()) s->color = colour;
        if (engine::GameObject* o = byName("icon_powerup"))
            if (auto* s = o->getComponent<engine::Sprite>()) s->spriteName = k->icon;
        if (engine::GameObject* o = byName("lblBuyPowerupDescription"))
            if (auto* l = o->getComponent<engine::Label>()) l->text = k->offerText;
    }
    if (screen) screen->setActive(true);
}
