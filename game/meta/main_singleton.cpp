/*
 * Runs the rewarded videos and the timed gift, and places the top bar and power-up slots. Buttons
 * raise flags; update turns them into one open request, and the video's answer must carry that
 * request's id to be paid. A completed video adds one power-up to the stored count, flushes it and
 * then shows the panel. The gift's next time is stored as wall-clock seconds, so the wait goes on
 * across scenes and runs, while giftTimer counts down within the scene.
 */
#include "game/meta/main_singleton.h"

#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/timed_reward.h"
#include "engine/ui.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/main_buttons.h"
#include "game/meta/powerups.h"

namespace {

constexpr const char* kNoVideo = "No video";  // the notice's title

engine::GameObject* byName(const char* name) {
    return engine::Engine::current().findIncludingInactive(name);
}

int64_t storedNextGift() {
    const std::string v = engine::prefs().getString(MainSingleton::kNextGiftKey);
    try {
        return v.empty() ? 0 : std::stoll(v);
    } catch (...) {
        return 0;  // a damaged time: the gift is due
    }
}

}  // namespace

int MainSingleton::secondsToNextGift() {
    // With the stored time 100 seconds ahead this gives 100, unless one wait is shorter; a time
    // already past gives 0, which means the gift is due.
    const int64_t left = storedNextGift() - engine::wallClock();
    // A clock set back must not hide the gift for longer than one wait.
    return static_cast<int>(std::clamp<int64_t>(left, 0, kGiftWait));
}

bool MainSingleton::giftShown() {
    engine::GameObject* g = byName("btnGift");
    return g && g->activeSelf();
}

void MainSingleton::layOut() {
    if (engine::GameObject* bar = byName("TopAdBar"))
        bar->transform().setLocalPosition({0.0f, kTopBarY, 0.0f});
    // Left-handed play mirrors the slots by flipping the sign of x; the height is the same for
    // both hands.
    const float side = settings::leftHanded() ? -1.0f : 1.0f;
    const char* slots[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
    for (int i = 0; i < 3; ++i)
        if (engine::GameObject* o = byName(slots[i]))
            o->transform().setLocalPosition({kSlotX[i] * side, kSlotY, 0.0f});
}

void MainSingleton::awake() {
    layOut();
    // A scene load ends whatever was asked before it: a late answer pays nothing into this scene.
    showRewarded = false;
    showRewardedRandom = false;
    openRequest = Request{};
    engine::Engine::current().videoAds().cancel();
    engine::Engine::current().videoAds().initialize(gameId);
    if (engine::GameObject* g = byName("btnGift")) {
        giftButton = g->handle();
        giftTimer = static_cast<float>(secondsToNextGift());
        // The button starts hidden while the stored wait still runs, and update shows it later.
        g->setActive(giftTimer <= 0.0f);
    }
}

void MainSingleton::update() {
    if (showRewarded) {
        // The flags are cleared after the call, since ShowRewardedAd reads showRewardedRandom to
        // choose the kind of request. They are cleared even when no video came, so one press makes
        // one attempt.
        ShowRewardedAd();
        showRewarded = false;
        showRewardedRandom = false;
    }
    if (engine::GameObject* g = giftButton.get(); g && !g->activeSelf()) {
        giftTimer -= engine::time().deltaTime;
        // The frame timer spares reading the store in each frame of the wait. Once it has run out,
        // the stored time has the last word, and the button stays hidden until both agree.
        if (giftTimer <= 0.0f && secondsToNextGift() <= 0) g->setActive(true);
    }
}

void MainSingleton::onApplicationQuit() {
    engine::prefs().setFloat("dailyTimer", dailyTimer);
    engine::rememberTrustedNow();
    engine::prefs().save();
}

void MainSingleton::ShowRewardedAd() {
    engine::VideoAds& ads = engine::Engine::current().videoAds();
    // A second press while a video plays is the same request.
    if (openRequest->id != 0 && ads.showing()) return;
    if (!ads.isReady(kPlacement)) {
        // Dropped: the player may press again, and is told why nothing came.
        if (MainButtons::tell) MainButtons::tell(kNoVideo, "No video is ready. Try again soon.");
        return;
    }
    Request r;
    r.id = ++lastRequestId.get();
    r.random = showRewardedRandom;
    // The reward is fixed as the request opens, so a later change of currentPow does not alter
    // what this video pays. A random one is drawn only when the video has been completed.
    if (!r.random) r.reward = currentPow;
    const uint64_t id = r.id;
    const engine::Handle self = gameObject().handle();
    // Opened before show is called, so an answer given from inside that call would already find
    // its request.
    openRequest = r;
    const bool shown = ads.show(kPlacement, [id, self](engine::VideoResult result) {
        engine::GameObject* o = self.get();
        auto* ms = o ? o->getComponent<MainSingleton>() : nullptr;
        if (ms) {
            // The component is looked up again when the answer comes, as the scene may have
            // changed. If it is gone, the request is closed without a reward, and only if it is
            // still this one.
            ms->HandleShowResult(id, result);
        } else if (openRequest->id == id) {
            openRequest = Request{};
        }
    });
    if (!shown) {
        openRequest = Request{};
        return;
    }
    // A video came after all: that notice no longer holds, nor may it cover what the video wins.
    if (MainButtons::untell) MainButtons::untell(kNoVideo);
}

void MainSingleton::HandleShowResult(uint64_t id, engine::VideoResult result) {
    // Id 0 stands for no open request. An answer that comes twice, or after awake has dropped its
    // request, stops here and pays nothing.
    if (id == 0 || openRequest->id != id) {
        engine::log("VIDEO RESULT FOR NO OPEN REQUEST IGNORED");
        return;
    }
    const Request r = openRequest;
    // Any answer closes the request: nothing of it reaches a later video.
    openRequest = Request{};
    if (result == engine::VideoResult::Failed) {
        engine::log("The ad failed to be shown.");
        return;
    }
    if (result == engine::VideoResult::Skipped) {
        engine::log("The ad was skipped before reaching the end.");
        return;
    }
    engine::log("The ad was successfully shown.");
    std::string reward = r.reward;
    if (r.random) {
        static const char* names[3] = {"hammer", "change", "double"};
        reward = names[engine::random().range(0, 3)];
        currentPow = reward;
        // The new wait starts only after a completed video: a failed or skipped one has returned
        // above and leaves the gift button in place. The time is set before the save below, so
        // wait and reward reach the disk together.
        engine::prefs().setString(kNextGiftKey, std::to_string(engine::wallClock() + kGiftWait));
        if (engine::GameObject* g = byName("btnGift")) {
            giftButton = g->handle();
            g->setActive(false);
        }
        giftTimer = static_cast<float>(kGiftWait);
    }
    // A name that matches no power-up gives null, and then no count changes and no panel opens.
    const powerups::Kind* k = powerups::byName(reward);
    if (k) {
        powerups::storeCount(*k, powerups::storedCount(*k) + 1);
        // On disk before the panel says so: a crash now keeps the reward.
        const auto t0 = std::chrono::steady_clock::now();
        const bool flushed = engine::prefs().save();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        grants->push_back({r.id, reward, ms, flushed});
        if (engine::GameObject* o = byName("receivedIcon"))
            if (auto* s = o->getComponent<engine::Sprite>()) s->spriteName = k->icon;
        if (engine::GameObject* o = byName("lblReceivedCount"))
            if (auto* l = o->getComponent<engine::Label>()) l->text = "x1";
        if (engine::GameObject* o = byName("MENU_BUYPOWER")) o->setActive(false);
        if (MainButtons::untell) MainButtons::untell(kNoVideo);
        if (engine::GameObject* o = byName("MENU_RECEIVED")) o->setActive(true);
        AnalyticsEventControl::Raise(k->rewardEvent);
    } else if (r.random) {
        // No reward was stored, but the new gift time still has to be flushed.
        engine::prefs().save();
    }
    if (engine::GameObject* s = engine::find(names::kScript))
        if (auto* p = s->getComponent<Powerups>()) p->UpdateStats();
}
