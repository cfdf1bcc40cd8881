// A reward that comes round once a period, across launches, on a time nobody can turn back:
// the calendar is read once a launch and then carried on by the steady clock, and never taken
// as earlier than the latest time this device has seen. Setting the calendar back never
// re-opens a reward; a jump forward opens it at most once.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Seconds since the epoch as the rewards see them.
int64_t trustedNow();
// A time stored on that clock, 0 when none is; a damaged one (not a whole number of seconds, or
// outside the believable years of clock.h) is logged and read as none.
int64_t storedTrustedTime(const std::string& key);
// Stores trustedNow() as seen; call before a flush that should carry it (pause, quit, claims).
void rememberTrustedNow();

class TimedReward {
  public:
    // `key` names the stored claim; `period` in seconds.
    TimedReward(std::string key, int64_t period) : key_(std::move(key)), period_(period) {}

    int64_t period() const { return period_; }
    // Before any claim: the first countdown starts now, for a whole period. Stored, not flushed.
    void start() const;
    // Seconds until the next claim; 0 when one may be taken; a whole period before start().
    // Never more than a period: a stored claim that is damaged or later than now is put right
    // to now (stored, not flushed).
    int64_t secondsLeft() const;
    bool canClaim() const { return secondsLeft() == 0; }
    // Takes the reward now: the next one is due a period from now. Stored, not flushed.
    void claim() const;
    // The time of the last claim (or of the first start), 0 if none (or a damaged one) is stored.
    int64_t claimedAt() const;

  private:
    std::string key_;
    int64_t period_;
};

}  // namespace engine
