#include "game/play/match_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/clear_burst.h"
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/content/sounds.h"
#include "game/core/game_record_keeper.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"
#include "game/model/rules.h"
#include "game/pieces/main_control.h"
#include "game/play/cup_anim_control.h"

namespace {

// Normal count-up speed per board size, in points per second.
constexpr float kCountUpPerSize = 2.5f;
constexpr float kResumeCountUpPerSize = 62.5f;
constexpr float kResumeCountUpPerSizeRubic = 40.0f;
constexpr float kLevelUpPause = 1.0f;
constexpr float kEndCheckDelay = 0.3f;

void playOnMainCamera(const engine::ClipRef& clip) {
    sounds::play(clip);
}

}  // namespace

// ---------------------------------------------------------------- the frame

float MatchControl::score() const {
    return ctx->session.score;
}
float MatchControl::scoreRubic() const {
    return ctx->session.scoreRubic;
}
bool MatchControl::gameover() const {
    return ctx->session.gameover;
}
int MatchControl::neededLineForNextLevel() const {
    return ctx->session.neededLineForNextLevel;
}
int MatchControl::linesTowardsLevel() const {
    return ctx->session.successCounter;
}

void MatchControl::start() {
    // A resumed game's score counts up fast. The builder, on "Script" before this, has begun
    // its game by now.
    if (auto* builder = getComponent<MainCubeCreate>(); builder && builder->resumed())
        resumeAfterLoadGame = true;
    // The best only moves at the game's end, when the bar is gone.
    bestAtStart_ = ctx->profile.get().best(ctx->session.colour());
    if (engine::GameObject* o = lblBestTop.get())
        if (auto* l = o->getComponent<engine::Label>()) l->text = formatN0(bestAtStart_);
    linesShown_ = -1;
}

void MatchControl::showTopBarNumbers() {
    const model::Session& s = ctx->session;
    // At the last size there is no next growth to count down to.
    const int left = s.size() >= 5 ? 0 : std::max(0, s.neededLineForNextLevel - s.successCounter);
    if (left == linesShown_ && linesLanguage_ == engine::i18n::generation()) return;
    linesShown_ = left;
    linesLanguage_ = engine::i18n::generation();
    // Several themes draw this icon as a second trophy, so the words say what the number counts.
    if (engine::GameObject* o = lblLinesTop.get())
        if (auto* l = o->getComponent<engine::Label>())
            l->text =
                left > 0 ? engine::i18n::plural("%d TO GROW", "%d TO GROW", left) : N_("MAX SIZE");
}

void MatchControl::update() {
    // The line check a drop asked for; the placement controller, below, only raises the flag.
    if (auto* control = getComponent<MainControl>(); control && control->matchCheckDue()) {
        CheckForMatch();
        control->checkForMatchNow = false;
    }
    // A developer's shortcut: a player's build must not end a game on a stray key.
    if (engine::input().getKeyDown(engine::Key::G) && engine::Engine::current().developerKeys())
        endGame(true);

    if (levelingTimer > 0.0f)
        levelingTimer -= engine::time().deltaTime;
    else
        levelingUp = false;

    const model::Session& s = ctx->session;
    if (s.gameover) {
        GameOverPresentation();
        return;
    }
    showTopBarNumbers();

    if (!s.colour())
        countUp(tempScore, temptempScore, s.score, kResumeCountUpPerSize);
    else
        countUp(tempScoreRubic, temptempScoreRubic, s.scoreRubic, kResumeCountUpPerSizeRubic);
}

void MatchControl::countUp(float& shown, float& lastCup, float target, float fastSpeedPerSize) {
    if (shown < target) {
        if (!levelingUp) {
            const float n = static_cast<float>(ctx->session.size());
            const float speed = (resumeAfterLoadGame ? fastSpeedPerSize : kCountUpPerSize) * n;
            shown += engine::time().deltaTime * speed;
            showScore(shown);
        }
        if (shown > lastCup + 1.0f) {
            if (!resumeAfterLoadGame) LaunchCup();
            lastCup = shown;
        }
    } else {
        resumeAfterLoadGame = false;
        shown = target;
        showScore(shown);
    }
}

void MatchControl::showScore(float shown) {
    engine::GameObject* o = lblScore.get();
    auto* label = o ? o->getComponent<engine::Label>() : nullptr;
    if (label) label->text = formatN0(shown);
}

std::string MatchControl::formatN0(double value) {
    if (!std::isfinite(value)) return "0";
    // Past this a float score has no whole-number precision left to show anyway.
    constexpr double kLimit = 9.0e18;
    const long long whole = std::llround(std::clamp(value, -kLimit, kLimit));
    const std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string out = whole < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

void MatchControl::GameOverPresentation() {
    if (levelingUp || rateCountOnce) return;  // the level-up pause first; then fill it once
    auto text = [](const char* name, const std::string& t) {
        if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(name))
            if (auto* l = o->getComponent<engine::Label>()) l->text = t;
    };
    // Plain decimal numbers here, without separators.
    auto plain = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
        return std::string(buf);
    };
    auto hideSprite = [](const char* name) {
        if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(name))
            if (auto* sp = o->getComponent<engine::Sprite>()) sp->setEnabled(false);
    };

    if (engine::GameObject* menu = gameOverMenu.get()) menu->setActive(true);
    const float best = ctx->profile.get().highScore();
    const float bestColour = ctx->profile.get().highscoreRubic();
    text("lblHighGameOver", plain(best));
    const model::Session& s = ctx->session;
    text("lblCurrentGameOver", plain(s.score));
    text("lblPoints", "");
    for (const char* n : {"Cup_Score", "Cup_Score2", "btnPause", "btnGift"}) hideSprite(n);
    if (s.colour()) {
        text("lblHighGameOver", plain(bestColour));
        text("lblCurrentGameOver", plain(s.scoreRubic));
    }
    // The best shown is the one before this game: say so when this game beat it.
    const bool beaten = s.colour() ? s.scoreRubic > bestColour : s.score > best;
    text("lblBestCaption", beaten ? N_("PREVIOUS BEST") : N_("BEST"));
    if (s.score > best) {
        text("lblGameOverVsHighScore", N_("New Highscore"));
        ctx->profile.change([&s](model::Profile& p) { return p.offerBest(false, s.score); });
        ctx->events.push({model::EventType::NewBest, static_cast<int>(s.score), 0});
    }
    if (s.score > best || s.scoreRubic > bestColour) sounds::play(sounds::Cue::NewBest);
    if (s.scoreRubic > bestColour) {
        text("lblGameOverVsHighScore", "New Highscore");
        ctx->profile.change([&s](model::Profile& p) { return p.offerBest(true, s.scoreRubic); });
        ctx->events.push({model::EventType::NewBest, static_cast<int>(s.scoreRubic), 1});
    }
    ctx->events.push({model::EventType::Finished,
                      static_cast<int>(s.colour() ? s.scoreRubic : s.score), s.colour() ? 1 : 0});
    int n = 0;
    ctx->profile.change([&n](model::Profile& p) { return p.countGameOver(n); });
    if (n == 4)
        if (engine::GameObject* r = rateMenu.get()) r->setActive(true);
    rateCountOnce = true;
    // A best score is worth keeping at once, whatever happens to the app next.
    ctx->profile.flush();
}

void MatchControl::LaunchCup() {
    if (cupAnim) {
        engine::GameObject& cup = engine::instantiate(cupAnim);
        if (auto* flight = cup.getComponent<engine::TweenPosition>()) {
            flight->from =
                glm::vec3(static_cast<float>(engine::random().range(-250, 250)), 0.0f, 0.0f);
            flight->duration = engine::random().range(0.5f, 1.5f);
            flight->playForward();
        }
        // Reduced motion: the cup is not seen flying (its draws stay, so seeded games agree).
        if (settings::reducedMotion())
            if (auto* s = cup.getComponent<engine::Sprite>()) s->color.w = 0.0f;
        if (ctx->session.powerups.scoreDoubler > 1)
            if (auto* spin = cup.getComponent<engine::TweenRotation>()) spin->playForward();
    }
    if (!cupSounds.empty())
        playOnMainCamera(cupSounds[static_cast<size_t>(
            engine::random().range(0, static_cast<int>(cupSounds.size())))]);
}

void MatchControl::hidePlayControls() {
    for (const engine::Handle& h : {topBar, powerups, button1, button2, button3})
        if (engine::GameObject* o = h.get()) o->setActive(false);
}

// ---------------------------------------------------------------- line clearing

void MatchControl::CheckForMatch() {
    const model::Pass pass = model::clearingPass(ctx->session, ctx->events);
    game::recordLines(static_cast<int>(pass.lines.size()));
    // A cell of two cleared lines is copied twice, as the board always did; it bursts once.
    const size_t cellsBefore =
        static_cast<size_t>(pass.sizeBefore * pass.sizeBefore * pass.sizeBefore);
    std::vector<bool> burst(cellsBefore, false);
    const std::vector<int> cleared = pass.clearedCells();
    int bursting = 0;
    for (int k : cleared)
        if (k >= 0 && static_cast<size_t>(k) < burst.size() && !burst[size_t(k)]) {
            burst[size_t(k)] = true;
            ++bursting;
        }
    // Shards of more cubes than a full 3-board cost a software renderer a frame's time: those
    // big passes only glow and fade, as with reduced motion.
    constexpr int kShardsUpTo = 27;
    const bool calm = settings::reducedMotion() || bursting > kShardsUpTo;
    std::fill(burst.begin(), burst.end(), false);
    for (int k : cleared) {
        const bool first = k >= 0 && static_cast<size_t>(k) < burst.size() && !burst[size_t(k)];
        if (first) burst[size_t(k)] = true;
        showClearedCell(k, !first, calm);
    }
    for (const model::ClearedLine& line : pass.lines) {
        if (!ctx->profile.get().mark(model::ProfileKey::FirstTime3)) {
            game::raiseAnalytics("tutorial_end");
            if (engine::GameObject* hint = fingerRotate.get()) hint->setActive(true);
            ctx->profile.change(
                [](model::Profile& p) { return p.setMark(model::ProfileKey::FirstTime3); });
        }
        if (line.raisedLevel) {
            levelingUp = true;
            levelingTimer = kLevelUpPause;
        }
    }
    // One cue for the pass, brighter the more lines it cleared at once.
    if (!pass.lines.empty()) {
        const size_t k = std::min<size_t>(pass.lines.size(), clearSounds.size()) - 1;
        playOnMainCamera(clearSounds[k]);
        int points = 0;
        for (const model::ClearedLine& line : pass.lines) points += line.points;
        ctx->events.push(model::EventType::PassCleared, points,
                         static_cast<int>(pass.lines.size()));
    }
    startRoutine(CheckEndTimer(kEndCheckDelay));
}

void MatchControl::showClearedCell(int k, bool again, bool calm) {
    auto* builder = getComponent<MainCubeCreate>();
    if (!builder || k < 0 || static_cast<size_t>(k) >= builder->allCubes->size()) return;
    engine::GameObject* cell = (*builder->allCubes)[static_cast<size_t>(k)].get();
    if (!cell || cell->childCount() == 0) return;
    engine::GameObject& unit = *cell->child(0);
    // Still the cell's child until the frame ends, so a second line through it copies it again.
    engine::destroy(unit);
    if (auto* mc = cell->getComponent<MainCube>()) mc->setFree();

    engine::GameObject& copy =
        engine::instantiate(unit, unit.transform().position(), unit.transform().rotation());
    if (auto* gc = copy.getComponent<GameCube>()) {
        gc->thisIsFakeShowCube = true;
        gc->setEnabled(true);
    }
    // Only a picture: it takes part in no contact.
    if (auto* box = copy.getComponent<engine::BoxCollider>()) box->setEnabled(false);
    copy.addComponent<ClearBurst>().begin(k, again, calm);
}

// ---------------------------------------------------------------- end of the game

engine::Routine MatchControl::CheckEndTimer(float timer) {
    co_await engine::wait(timer);
    CheckEnd();
}

void MatchControl::CheckEnd() {
    if (model::anyOfferFits(ctx->session)) {
        ctx->events.push({model::EventType::EndCheckPassed});
        return;
    }
    endGame(false);
}

void MatchControl::endGame(bool byKey) {
    model::Session& s = ctx->session;
    // A second check of the same end (two drops within the delay) must not report it twice.
    const bool alreadyOver = model::endGame(s);
    hidePlayControls();
    game::finishRecord(byKey ? model::GameEnd::Quit : model::GameEnd::Over, s.modeScore());
    if (!alreadyOver || byKey) {
        ctx->events.push({model::EventType::GameOver, 0, byKey ? 1 : 0});
        sounds::play(sounds::Cue::GameOver);
    }
}
