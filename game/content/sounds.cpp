#include "game/content/sounds.h"

#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/worker.h"

namespace sounds {
namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.2831853f;

struct Partial {
    float freq;
    float gain;
};

// A few decaying sine partials with an optional pitch glide: enough for pops and chimes.
engine::ClipRef make(const std::string& name, float seconds, std::vector<Partial> partials,
                     float decay, float glide = 0.0f) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    const int n = static_cast<int>(seconds * kRate);
    clip->samples.resize(static_cast<size_t>(n));
    std::vector<float> phase(partials.size(), 0.0f);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        const float attack = std::min(1.0f, t / 0.004f);
        const float env = attack * std::exp(-decay * t);
        float v = 0.0f;
        for (size_t p = 0; p < partials.size(); ++p) {
            const float f = partials[p].freq * (1.0f + glide * t);
            phase[p] += kTau * f / kRate;
            v += partials[p].gain * std::sin(phase[p]);
        }
        clip->samples[static_cast<size_t>(i)] = 0.5f * env * v;
    }
    return clip;
}

// Each clip is made once and never destroyed: the start-up job may still be copying one while
// an early exit runs the static destructors, so a clip that died with them would be freed under
// it. The few hundred kilobytes go back to the system with the process.
const engine::ClipRef& kept(engine::ClipRef clip) {
    return *new engine::ClipRef(std::move(clip));
}

}  // namespace

engine::ClipRef spawn() {
    static const engine::ClipRef& c =
        kept(make("spawn", 0.12f, {{660, 0.6f}, {990, 0.2f}}, 30.0f, 0.8f));
    return c;
}
engine::ClipRef place() {
    static const engine::ClipRef& c =
        kept(make("place", 0.18f, {{220, 0.7f}, {440, 0.3f}, {880, 0.1f}}, 22.0f));
    return c;
}
engine::ClipRef throwAway() {
    static const engine::ClipRef& c =
        kept(make("throwAway", 0.25f, {{330, 0.6f}, {165, 0.3f}}, 12.0f, -1.5f));
    return c;
}
engine::ClipRef lineCleared() {
    static const engine::ClipRef& c =
        kept(make("lineCleared", 0.6f, {{784, 0.5f}, {1175, 0.3f}, {1568, 0.2f}}, 6.0f));
    return c;
}
engine::ClipRef cup(int variant) {
    static const engine::ClipRef& a = kept(make("cup1", 0.3f, {{1047, 0.5f}, {2093, 0.2f}}, 10.0f));
    static const engine::ClipRef& b = kept(make("cup2", 0.3f, {{1319, 0.5f}, {2637, 0.2f}}, 10.0f));
    return variant % 2 == 0 ? a : b;
}

void prepare() {
    // Each clip is a function-local static, so a caller that gets there first just waits. An
    // exit waits for the job in the future's destructor; the clips it makes are never destroyed.
    static std::future<void> job = std::async(engine::kBeside, [] {
        for (auto make : {spawn, place, throwAway, lineCleared}) make();
        cup(0);
    });
    // Without threads the clips are made here, at start, rather than at their first sound.
    if (!engine::kHasThreads) job.wait();
}

}  // namespace sounds
