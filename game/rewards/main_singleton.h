// The app-wide controller: the mode the menus select, the daily flags, and the rewarded videos:
// it serves a request for one, and grants what a finished one earns, once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/class_wide.h"
#include "engine/object.h"
#include "engine/video_ads.h"
#include "game/core/game_state.h"
#include "game/model/profile.h"

class MainSingleton : public engine::Behaviour<MainSingleton> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    // false: normal mode; true: colour mode. The menus set it; the session holds it.
    static bool colorGameMode() { return game::session().colour(); }
    static void setColorGameMode(bool colour) {
        model::setMode(game::session(), colour ? model::Mode::Colour : model::Mode::Normal);
    }
    static inline engine::ClassWide<bool> canGetDaily{false};
    static inline engine::ClassWide<bool> showRewarded{false};        // request: play a video
    static inline engine::ClassWide<bool> showRewardedRandom{false};  // its reward is random
    // What a finished video grants: "hammer", "change" or "double"; empty until an offer.
    static inline engine::ClassWide<std::string> currentPow{std::string()};

    // The one video asked for and not answered yet; id 0 when there is none. It carries its own
    // reward, so that no later request can change what it pays.
    struct Request {
        uint64_t id = 0;
        std::string reward;  // a power-up's name; empty for a random one (the gift)
        bool random = false;
    };
    static inline engine::ClassWide<Request> openRequest{};
    static inline engine::ClassWide<uint64_t> lastRequestId{0};
    // Every grant this run: what it was and how long its flush took (tests and the fuzzer).
    struct Grant {
        uint64_t request;
        std::string reward;
        double flushMs;
        bool flushed;
    };
    static inline engine::ClassWide<std::vector<Grant>> grants{};

    static constexpr const char* kPlacement = "rewardedVideo";
    static inline std::string gameId = "zentrel-desktop";  // the video service's id for us
    static constexpr int kGiftWait = 300;                  // seconds between two gifts
    // The stored time of the next gift, on the clock of the timed rewards (engine/timed_reward.h),
    // which a store written on the plain calendar reads the same.
    static inline const char* const kNextGiftKey = model::keyName(model::ProfileKey::NextGiftAt);

    // The play screen's top bar and slots, in canvas units (origin at the centre, y up; 1920
    // tall on a 9:16 screen). The slots stand where they always have. The top bar stays at the
    // top: lower down (y = -1088) it would leave a 9:16 screen, and cover the slots on taller
    // ones, and with it the score, the pause button and the gift.
    static constexpr float kTopBarY = 850.0f;
    static constexpr float kSlotX[3] = {-337.0f, 0.0f, 337.0f};
    static constexpr float kSlotY = -785.0f;
    // Puts them there, the slots mirrored for a left hand (at creation, and when that changes).
    static void layOut();

    engine::Handle giftButton;  // "btnGift"
    float giftTimer = 300.0f;   // seconds until the gift shows again
    float dailyTimer = 0.0f;

    void awake() override;
    void update() override;
    void onApplicationQuit() override;

    // Starts the video of the pending request, if one is ready.
    void ShowRewardedAd();
    // The service's answer to request `id`: anything but the open request's id is ignored.
    void HandleShowResult(uint64_t id, engine::VideoResult result);

    // Seconds until the gift may show again (0: now), from the stored time; never more than one
    // wait (a stored time beyond it is put right, stored, not flushed).
    static int secondsToNextGift();
    static bool giftShown();
};
