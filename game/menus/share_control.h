// Score sharing: when asked, opens the social network's tweet page with the running game's score.
#pragma once

#include <cstdint>
#include <string>

#include "engine/class_wide.h"
#include "engine/object.h"
#include "game/core/game_state.h"

class ShareControl : public engine::Behaviour<ShareControl> {
  public:
    static float score() { return game::session().modeScore(); }
    static inline engine::ClassWide<bool> twitShare{false};  // request: share the score

    // Settings.
    static inline std::string tweetIntent = "https://twitter.com/intent/tweet";

    void update() override;
    // Opens the tweet link: each value percent-encoded as UTF-8, the keys joined by '&'.
    void Share(const std::string& text, const std::string& url, const std::string& related,
               const std::string& lang);
    // The link Share opens.
    static std::string tweetLink(const std::string& text, const std::string& url,
                                 const std::string& related, const std::string& lang);
    // Whole points with ',' between groups of three (12,345), the same in every locale.
    static std::string grouped(int64_t points);
};
