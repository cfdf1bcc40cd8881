// The one generator below both the engine and the rules: xoshiro256** seeded by splitmix64, the
// same sequence on every platform (std's engines agree, its distributions do not). Header only,
// with no includes of ours, so the model may use it too.
#pragma once

#include <cstdint>

namespace common {

class Xoshiro256ss {
  public:
    void seed(uint64_t seed) {
        uint64_t x = seed;
        for (auto& s : s_) s = splitmix(x);
    }
    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

  private:
    static uint64_t splitmix(uint64_t& x) {
        uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4] = {};
};

// An integer in [a, b), a when b <= a, drawn with `next`. Rejection keeps it uniform for spans
// that do not divide 2^64.
template <class Next>
int uniformRange(int a, int b, Next&& next) {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    return static_cast<int>(a + static_cast<int64_t>(r % span));
}

}  // namespace common
