#include "engine/timed_reward.h"

#include <algorithm>
#include <cmath>

#include "engine/class_wide.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"

namespace engine {

namespace {

constexpr const char* kSeenKey = "clockSeen";

// The launch's reading: the trusted time at `steady`.
struct Anchor {
    bool set = false;
    int64_t at = 0;
    double steady = 0.0;
};
ClassWide<Anchor> g_anchor{};

// Stored as text: the store's integers are 32 bits.
int64_t storedTime(const std::string& key) {
    const std::string v = prefs().getString(key);
    if (v.empty()) return 0;
    try {
        size_t used = 0;
        const long long t = std::stoll(v, &used);
        if (used != v.size() || t < 0) throw 0;
        return t;
    } catch (...) {
        log("TIMED REWARD: DAMAGED TIME UNDER " + key + " IGNORED");
        return 0;
    }
}

}  // namespace

int64_t trustedNow() {
    Clock& c = Engine::current().clock();
    Anchor& a = g_anchor;
    if (!a.set) {
        a.set = true;
        a.at = std::max(c.calendar(), storedTime(kSeenKey));
        a.steady = c.steady();
    }
    const double passed = std::max(0.0, c.steady() - a.steady);
    return a.at + static_cast<int64_t>(std::floor(passed));
}

void rememberTrustedNow() {
    const int64_t now = trustedNow();
    if (now > storedTime(kSeenKey)) prefs().setString(kSeenKey, std::to_string(now));
}

int64_t TimedReward::claimedAt() const {
    return storedTime(key_);
}

void TimedReward::start() const {
    if (claimedAt() == 0) prefs().setString(key_, std::to_string(trustedNow()));
}

int64_t TimedReward::secondsLeft() const {
    const int64_t now = trustedNow();
    const int64_t claimed = claimedAt();
    if (claimed == 0) return period_;
    // A claim stored ahead of now (a device whose calendar ran fast once) still waits no more
    // than one period.
    return std::clamp<int64_t>(claimed + period_ - now, 0, period_);
}

void TimedReward::claim() const {
    const int64_t now = trustedNow();
    prefs().setString(key_, std::to_string(now));
    rememberTrustedNow();
}

}  // namespace engine
