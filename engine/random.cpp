#include "engine/random.h"

namespace engine {

Random& random() {
    static Random r;
    return r;
}

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    gen_.seed(seed);
}

int Random::range(int a, int b) {
    return common::uniformRange(a, b, [this] { return gen_.next(); });
}

float Random::range(float a, float b) {
    // 24 random bits over [0, 2^24] inclusive so both ends can come out.
    const uint64_t r = gen_.next() % ((1ULL << 24) + 1);
    const float t = static_cast<float>(r) / static_cast<float>(1ULL << 24);
    return a + (b - a) * t;
}

}  // namespace engine
