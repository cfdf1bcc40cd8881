#include "engine/timed_reward.h"

#include <algorithm>
#include <map>
#include <set>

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
// What has been said about damaged times this launch: each once, not once a frame.
ClassWide<std::set<std::string>> g_told{};

void tellOnce(const std::string& line) {
    if (g_told->insert(line).second) log(line);
}

}  // namespace

namespace {
// Stored as text: the store's integers are 32 bits.
int64_t parseStoredTime(const std::string& key) {
    const std::string v = prefs().getString(key);
    if (v.empty()) return 0;
    try {
        size_t used = 0;
        const long long t = std::stoll(v, &used);
        if (used != v.size() || !believableTime(t)) throw 0;
        return t;
    } catch (...) {
        // The value as well, cut short: it may be anything.
        tellOnce("TIMED REWARD: DAMAGED TIME UNDER " + key + " (\"" + v.substr(0, 24) +
                 "\") IGNORED");
        return 0;
    }
}

// The waits are asked every frame while they run; the stored times change only when written.
struct ReadTime {
    const KeyValueStore* store = nullptr;
    uint64_t writes = 0;
    int64_t value = 0;
};
ClassWide<std::map<std::string, ReadTime, std::less<>>> g_read{};
}  // namespace

int64_t storedTrustedTime(const std::string& key) {
    const KeyValueStore& store = prefs();
    ReadTime& r = g_read.get()[key];
    if (r.store != &store || r.writes != store.writes())
        r = {&store, store.writes(), parseStoredTime(key)};
    return r.value;
}

int64_t trustedNow() {
    Clock& c = Engine::current().clock();
    Anchor& a = g_anchor;
    if (!a.set) {
        a.set = true;
        // A calendar outside the believable years has lost its date (a dead clock battery reads
        // 1970): time goes on from the latest time seen instead.
        const int64_t calendar = c.calendar();
        if (!believableTime(calendar))
            tellOnce("TIMED REWARD: CALENDAR AT " + std::to_string(calendar) + " NOT BELIEVED");
        a.at = std::max({believableTime(calendar) ? calendar : kEarliestTime,
                         storedTrustedTime(kSeenKey), kEarliestTime});
        a.steady = c.steady();
    }
    const int64_t passed = wholeSeconds(std::max(0.0, c.steady() - a.steady));
    return std::min(saturatingAdd(a.at, passed), kLatestTime);
}

void rememberTrustedNow() {
    const int64_t now = trustedNow();
    if (now > storedTrustedTime(kSeenKey)) prefs().setString(kSeenKey, std::to_string(now));
}

int64_t TimedReward::claimedAt() const {
    return storedTrustedTime(key_);
}

void TimedReward::start() const {
    if (claimedAt() == 0) prefs().setString(key_, std::to_string(trustedNow()));
}

int64_t TimedReward::secondsLeft() const {
    const int64_t now = trustedNow();
    if (!prefs().hasKey(key_)) return period_;
    int64_t claimed = claimedAt();
    // A claim nobody could have made, damaged or later than now (a calendar that ran fast before
    // the time it showed was kept), counts as made now; and it is kept so, or each launch would
    // start its wait again.
    if (claimed == 0 || claimed > now) {
        if (claimed > now)
            tellOnce("TIMED REWARD: CLAIM UNDER " + key_ + " AHEAD OF NOW, TAKEN AS NOW");
        prefs().setString(key_, std::to_string(now));
        claimed = now;
    }
    return std::clamp<int64_t>(saturatingAdd(claimed, period_) - now, 0, period_);
}

void TimedReward::claim() const {
    const int64_t now = trustedNow();
    prefs().setString(key_, std::to_string(now));
    rememberTrustedNow();
}

}  // namespace engine
