#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace server {
namespace {
// Past this many keys, those whose bucket has filled again are dropped: they hold nothing a new
// bucket would not.
constexpr size_t kKeysBeforeSweep = 100000;
}  // namespace

bool RateLimit::take(const std::string& key, int64_t nowMs) {
    if (perMinute_ <= 0) return true;  // no limit
    std::lock_guard lock(mutex_);
    // At most a sweep a second: under a flood of new keys a sweep may free nothing.
    if (buckets_.size() >= kKeysBeforeSweep && nowMs - sweptMs_ >= 1000) {
        forgetFull(nowMs);
        sweptMs_ = nowMs;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{double(perMinute_), nowMs});
    Bucket& b = it->second;
    if (!fresh && nowMs > b.atMs) {
        b.tokens = std::min<double>(perMinute_, b.tokens + (nowMs - b.atMs) * perMinute_ / 60000.0);
        b.atMs = nowMs;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

int RateLimit::secondsToWait() const {
    if (perMinute_ <= 0) return 0;
    return std::max(1, static_cast<int>(std::ceil(60.0 / perMinute_)));
}

void RateLimit::forgetFull(int64_t nowMs) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const Bucket& b = it->second;
        bool full = b.tokens + (nowMs - b.atMs) * perMinute_ / 60000.0 >= perMinute_;
        it = full ? buckets_.erase(it) : std::next(it);
    }
}

}  // namespace server
