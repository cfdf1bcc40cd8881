#include "game/rewards/main_singleton.h"

#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/timed_reward.h"
#include "engine/ui.h"
#include "game/content/sounds.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/powerup_kinds.h"

namespace {

constexpr const char* kNoVideo = N_("No video");  // the notice's title

engine::GameObject* byName(const char* name) {
    return engine::Engine::current().findIncludingInactive(name);
}

}  // namespace

int MainSingleton::secondsToNextGift() {
    // On the daily roll's clock, which turning the calendar cannot move. None stored, or a
    // damaged time: the gift is due.
    const int64_t now = engine::trustedNow();
    const int64_t due = engine::storedTrustedTime(kNextGiftKey);
    if (due > now + kGiftWait) {
        // Due later than one wait can be: written on a calendar that has been turned back since
        // (older games kept the calendar's time here). It counts as a gift taken now, and is
        // kept so, or each launch would start the wait again.
        engine::log("GIFT: NEXT GIFT AHEAD OF ONE WAIT, TAKEN AS FROM NOW");
        game::setProfile(model::ProfileKey::NextGiftAt, std::to_string(now + kGiftWait));
        return kGiftWait;
    }
    return static_cast<int>(std::clamp<int64_t>(due - now, 0, kGiftWait));
}

bool MainSingleton::giftShown() {
    engine::GameObject* g = byName("btnGift");
    return g && g->activeSelf();
}

void MainSingleton::layOut() {
    if (engine::GameObject* bar = byName("TopAdBar"))
        bar->transform().setLocalPosition({0.0f, kTopBarY, 0.0f});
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
    game::listen(*this, [this](const model::Event& e) {
        if (e.type == model::EventType::VideoEnded)
            HandleShowResult(static_cast<uint64_t>(e.value), engine::VideoResult(e.extra));
    });
    if (engine::GameObject* g = byName("btnGift")) {
        giftButton = g->handle();
        giftTimer = static_cast<float>(secondsToNextGift());
        g->setActive(giftTimer <= 0.0f);
    }
}

void MainSingleton::update() {
    if (showRewarded) {
        ShowRewardedAd();
        showRewarded = false;
        showRewardedRandom = false;
    }
    // The stored time decides, so that the button, the dump and a relaunch all agree.
    if (engine::GameObject* g = giftButton.get(); g && !g->activeSelf()) {
        giftTimer = static_cast<float>(secondsToNextGift());
        if (giftTimer <= 0.0f) g->setActive(true);
    }
}

void MainSingleton::onApplicationQuit() {
    ctx->profile.set(model::ProfileKey::DailyTimer, dailyTimer);
    engine::rememberTrustedNow();
    ctx->profile.flush();
}

void MainSingleton::ShowRewardedAd() {
    engine::VideoAds& ads = engine::Engine::current().videoAds();
    // A second press while a video plays is the same request.
    if (openRequest->id != 0 && ads.showing()) return;
    if (!ads.isReady(kPlacement)) {
        // Dropped: the player may press again, and is told why nothing came.
        game::tell(kNoVideo, N_("No video is ready. Try again soon."));
        return;
    }
    Request r;
    r.id = ++lastRequestId.get();
    r.random = showRewardedRandom;
    if (!r.random) r.reward = currentPow;
    const uint64_t id = r.id;
    const engine::Handle self = gameObject().handle();
    openRequest = r;
    const bool shown = ads.show(kPlacement, [id, self](engine::VideoResult result) {
        // Its scene gone, the answer pays nothing; else it is served with the frame's events.
        if (self.get())
            game::events().push(model::EventType::VideoEnded, static_cast<int>(id),
                                static_cast<int>(result));
        else if (openRequest->id == id)
            openRequest = Request{};
    });
    if (!shown) {
        openRequest = Request{};
        return;
    }
    // A video came after all: that notice no longer holds, nor may it cover what the video wins.
    game::untell(kNoVideo);
}

void MainSingleton::HandleShowResult(uint64_t id, engine::VideoResult result) {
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
        if (engine::GameObject* g = giftButton.get()) g->setActive(false);
        giftTimer = static_cast<float>(kGiftWait);
    }
    const powerups::Kind* k = powerups::byName(reward);
    // What the video bought in one change of the profile: the power-up and, for the gift, the
    // time of the next one.
    const int64_t nextGift = engine::trustedNow() + kGiftWait;
    ctx->profile.change([&](model::Profile& p) {
        model::ProfileChanges c;
        if (k) c |= p.grant(k->countKey, 1);
        if (r.random) c |= p.set(model::ProfileKey::NextGiftAt, std::to_string(nextGift));
        return c;
    });
    // The time seen goes with the grant's flush: a calendar turned back before the next launch
    // cannot stretch the gift's wait.
    if (r.random) engine::rememberTrustedNow();
    if (!k) {
        if (r.random) ctx->profile.flush();
        return;
    }
    // On disk before the panel says so: a crash now keeps the reward.
    const auto t0 = std::chrono::steady_clock::now();
    const bool flushed = ctx->profile.flush();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    grants->push_back({r.id, reward, ms, flushed});
    game::untell(kNoVideo);
    sounds::play(sounds::Cue::VideoReward);
    game::events().push(model::EventType::RewardGranted,
                        static_cast<int>(k - powerups::kinds().data()), r.random ? 1 : 0);
    AnalyticsEventControl::Raise(k->rewardEvent);
}
