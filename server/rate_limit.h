// Requests per minute per key (a player, an address), as token buckets: a burst of the whole
// minute's allowance passes at once, then the allowance comes back evenly over the minute.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
  public:
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
    // Takes one from the key's bucket; false when it is empty. nowMs never needs to be the wall
    // clock, only not to go back.
    bool take(const std::string& key, int64_t nowMs);
    // Seconds until the key has one again (for Retry-After).
    int secondsToWait() const;

  private:
    struct Bucket {
        double tokens;
        int64_t atMs;
    };
    void forgetFull(int64_t nowMs);

    int perMinute_;
    int64_t sweptMs_ = 0;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
