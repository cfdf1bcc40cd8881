// The run's seedable random source: cube colours, videos, the roll and every other draw but the
// deal, which each game draws from a stream of its own (model::DealStream).
#pragma once

#include <cstdint>

#include "common/xoshiro.h"

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    // Integer in [a, b); returns a when b <= a.
    int range(int a, int b);
    // Float in [a, b], both ends included.
    float range(float a, float b);
    // Float in [0, 1].
    float value() { return range(0.0f, 1.0f); }

  private:
    uint64_t seed_ = 1;
    common::Xoshiro256ss gen_;
};

// The random source of the running game.
Random& random();

}  // namespace engine
