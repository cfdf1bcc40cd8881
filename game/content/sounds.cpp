#include "game/content/sounds.h"

#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/synth.h"
#include "engine/worker.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"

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

namespace {
using engine::AudioClip;
using engine::synth::Envelope;
using engine::synth::Wave;
namespace synth = engine::synth;

// Equal-tempered pitch: semitones from A4.
float pitch(float semitones) {
    return 440.0f * std::pow(2.0f, semitones / 12.0f);
}
constexpr float C5 = 3, D5 = 5, E5 = 7, G5 = 10, A5 = 12, C6 = 15, E6 = 19, G6 = 22;
constexpr float G4 = -2, C4 = -9, Eb4 = -6, A4 = 0, B4 = 2, F4 = -4, D4 = -7;

AudioClip empty(const char* name) {
    AudioClip c;
    c.name = name;
    c.sampleRate = kRate;
    return c;
}

// A bell on the given notes, each `gap` seconds after the last.
void bells(AudioClip& into, std::initializer_list<float> notes, float gap, float at = 0.0f,
           float ring = 0.6f, float gain = 1.0f) {
    float t = at;
    for (float n : notes) {
        // Partials only up to three times the note: higher ones would make the wave too steep.
        synth::mixInto(into, synth::chime("", pitch(n), ring, {1.0f, 2.0f, 3.0f}, 0.7f, kRate), t,
                       gain);
        t += gap;
    }
}

// A soft held note (sine with a little of its octave), for chords that swell and fade.
void pad(AudioClip& into, float note, float at, float seconds, float gain) {
    const Envelope env{0.04f, 0.1f, 0.7f, seconds * 0.5f};
    synth::mixInto(into, synth::tone("", pitch(note), seconds, Wave::Sine, env, 0.7f, kRate), at,
                   gain);
    synth::mixInto(into,
                   synth::tone("", pitch(note + 12), seconds, Wave::Triangle, env, 0.2f, kRate), at,
                   gain);
}

engine::ClipRef finished(AudioClip c, float peak) {
    synth::normalize(c, peak);
    return std::make_shared<const AudioClip>(std::move(c));
}

// What a move and a game sound like.
engine::ClipRef playCue(Cue cue) {
    switch (cue) {
        case Cue::Button:
            return finished(synth::pop("button", 1100.0f, 0.05f, 0.8f, kRate), 0.22f);
        case Cue::Clear1: {
            AudioClip c = empty("clear1");
            bells(c, {C5, G5}, 0.06f, 0.0f, 0.7f);
            return finished(std::move(c), 0.5f);
        }
        case Cue::Clear2: {
            AudioClip c = empty("clear2");
            bells(c, {E5, G5, C6}, 0.055f, 0.0f, 0.8f);
            pad(c, C5, 0.0f, 0.5f, 0.3f);
            return finished(std::move(c), 0.55f);
        }
        case Cue::Clear3: {
            AudioClip c = empty("clear3");
            bells(c, {G5, C6, E6, G6}, 0.05f, 0.0f, 0.9f);
            pad(c, C5, 0.0f, 0.7f, 0.3f);
            pad(c, G5 - 12, 0.0f, 0.7f, 0.2f);
            synth::mixInto(c, synth::noiseBurst("", 0.4f, 0.25f, 0.25f, 7, kRate), 0.0f);
            return finished(std::move(c), 0.6f);
        }
        case Cue::Growth: {
            AudioClip c = empty("growth");
            synth::mixInto(c,
                           synth::sweep("", 160.0f, 640.0f, 0.7f, Wave::Triangle,
                                        Envelope{0.1f, 0.2f, 0.8f, 0.25f}, 0.5f, kRate),
                           0.0f);
            for (float n : {C4, G4, C5, E5}) pad(c, n, 0.55f, 0.9f, 0.35f);
            bells(c, {C6}, 0.0f, 0.6f, 0.9f, 0.5f);
            return finished(std::move(c), 0.55f);
        }
        case Cue::GameOver: {
            AudioClip c = empty("gameOver");
            float t = 0.0f;
            for (float n : {G4, Eb4, C4}) {
                pad(c, n, t, 0.5f, 0.6f);
                t += 0.28f;
            }
            pad(c, C4 - 12, 0.56f, 0.9f, 0.4f);
            return finished(std::move(c), 0.5f);
        }
        case Cue::NewBest: {
            AudioClip c = empty("newBest");
            bells(c, {C5, E5, G5, C6}, 0.09f, 0.0f, 0.5f);
            for (float n : {C5, E5, G5}) pad(c, n, 0.36f, 0.8f, 0.3f);
            bells(c, {E6}, 0.0f, 0.4f, 0.9f, 0.6f);
            return finished(std::move(c), 0.6f);
        }
        default:
            return nullptr;
    }
}

// What power-ups, the video and the dice sound like.
engine::ClipRef rewardCue(Cue cue) {
    switch (cue) {
        case Cue::Hammer: {
            AudioClip c = empty("hammer");
            synth::mixInto(c, synth::pop("", 150.0f, 0.18f, 0.9f, kRate), 0.0f);
            synth::mixInto(c, synth::noiseBurst("", 0.12f, 0.35f, 0.4f, 3, kRate), 0.0f);
            return finished(std::move(c), 0.6f);
        }
        case Cue::Change: {
            AudioClip c = empty("change");
            synth::mixInto(c, synth::noiseBurst("", 0.3f, 0.2f, 0.3f, 5, kRate), 0.0f);
            synth::mixInto(c,
                           synth::sweep("", 350.0f, 1050.0f, 0.28f, Wave::Sine,
                                        Envelope{0.02f, 0.05f, 0.7f, 0.12f}, 0.6f, kRate),
                           0.02f);
            return finished(std::move(c), 0.45f);
        }
        case Cue::Double: {
            AudioClip c = empty("double");
            bells(c, {A5 - 12, A5}, 0.12f, 0.0f, 0.5f);
            return finished(std::move(c), 0.5f);
        }
        case Cue::VideoReward: {
            AudioClip c = empty("videoReward");
            bells(c, {D5, A5, D5 + 12, E6}, 0.07f, 0.0f, 0.6f);
            pad(c, D4, 0.0f, 0.7f, 0.3f);
            return finished(std::move(c), 0.55f);
        }
        case Cue::DiceLand: {
            AudioClip c = empty("diceLand");
            synth::mixInto(c, synth::pop("", 620.0f, 0.05f, 0.8f, kRate), 0.0f);
            synth::mixInto(c, synth::noiseBurst("", 0.05f, 0.3f, 0.3f, 9, kRate), 0.0f);
            synth::mixInto(c, synth::pop("", 540.0f, 0.04f, 0.5f, kRate), 0.07f);
            return finished(std::move(c), 0.45f);
        }
        default:
            return nullptr;
    }
}

engine::ClipRef prizeCue(Cue cue) {
    switch (cue) {
        case Cue::PrizeHammer:
        case Cue::PrizeChange:
        case Cue::PrizeDouble:
        case Cue::PrizeTheme:
        case Cue::PrizeAll: {
            static const char* names[] = {"prizeHammer", "prizeChange", "prizeDouble", "prizeTheme",
                                          "prizeAll"};
            const int k = static_cast<int>(cue) - static_cast<int>(Cue::PrizeHammer);
            AudioClip c = empty(names[k]);
            // One rising figure each, from its own note; all three climbs the whole chord.
            switch (cue) {
                case Cue::PrizeHammer:
                    bells(c, {G4, C5, G5}, 0.08f);
                    break;
                case Cue::PrizeChange:
                    bells(c, {A4, E5, A5}, 0.08f);
                    break;
                case Cue::PrizeDouble:
                    bells(c, {C5, C6, C5, C6}, 0.07f, 0.0f, 0.4f);
                    break;
                case Cue::PrizeTheme:
                    bells(c, {E5, G5, B4 + 12, E6}, 0.09f);
                    break;
                default:
                    bells(c, {C5, E5, G5, C6, E6, G6}, 0.06f);
                    pad(c, C4, 0.0f, 0.9f, 0.3f);
                    break;
            }
            return finished(std::move(c), 0.55f);
        }
        case Cue::PrizeNothing: {
            AudioClip c = empty("prizeNothing");
            pad(c, F4, 0.0f, 0.25f, 0.6f);
            pad(c, D4, 0.2f, 0.35f, 0.6f);
            return finished(std::move(c), 0.35f);
        }
        default:
            return nullptr;
    }
}

engine::ClipRef makeCue(Cue cue) {
    if (cue >= Cue::PrizeHammer) return prizeCue(cue);
    if (cue >= Cue::Hammer) return rewardCue(cue);
    return playCue(cue);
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
    return cue(Cue::Clear1);
}
engine::ClipRef cup(int variant) {
    static const engine::ClipRef& a =
        kept(make("cup1", 0.12f, {{1047, 0.35f}, {2093, 0.1f}}, 25.0f));
    static const engine::ClipRef& b =
        kept(make("cup2", 0.12f, {{1319, 0.35f}, {2637, 0.1f}}, 25.0f));
    return variant % 2 == 0 ? a : b;
}

engine::ClipRef cue(Cue c) {
    // Each is made at its first call, once, whichever thread gets there first; and never
    // destroyed, like the clips above.
    struct Made {
        std::once_flag once;
        engine::ClipRef clip;
    };
    static auto& all = *new std::array<Made, static_cast<size_t>(Cue::Count)>();
    const auto i = static_cast<size_t>(c);
    if (i >= all.size()) return nullptr;
    std::call_once(all[i].once, [&] { all[i].clip = makeCue(c); });
    return all[i].clip;
}

engine::ClipRef clear(int lines) {
    if (lines <= 0) return nullptr;
    return cue(lines == 1 ? Cue::Clear1 : lines == 2 ? Cue::Clear2 : Cue::Clear3);
}

Cue powerup(int kind) {
    return kind == 0 ? Cue::Hammer : kind == 1 ? Cue::Change : Cue::Double;
}

Cue prize(const std::string& name) {
    if (name == "hammer") return Cue::PrizeHammer;
    if (name == "shape") return Cue::PrizeChange;
    if (name == "doubleCoin") return Cue::PrizeDouble;
    if (name == "theme") return Cue::PrizeTheme;
    if (name == "allPowerups") return Cue::PrizeAll;
    return Cue::PrizeNothing;
}

void play(const engine::ClipRef& clip) {
    engine::Camera* cam = engine::Camera::main();
    // The stored switch is the one word on mute, read as each cue plays.
    if (!cam || !clip || game::profile().soundMuted()) return;
    if (auto* src = cam->getComponent<engine::AudioSource>())
        src->playOneShot(clip, settings::effectsVolume());
}

void play(Cue c) {
    play(cue(c));
}

void prepare() {
    // Each clip is a function-local static, so a caller that gets there first just waits. An
    // exit waits for the job in the future's destructor; the clips it makes are never destroyed.
    static std::future<void> job = std::async(engine::kBeside, [] {
        for (auto make : {spawn, place, throwAway, lineCleared}) make();
        cup(0);
        // The cues take some 60 ms in all: beside the start on a worker, and where there is
        // none, each at its first sound (a few milliseconds) rather than all at the splash.
        if (engine::kHasThreads)
            for (int i = 0; i < static_cast<int>(Cue::Count); ++i) cue(static_cast<Cue>(i));
    });
    // Without threads the clips are made here, at start, rather than at their first sound.
    if (!engine::kHasThreads) job.wait();
}

}  // namespace sounds
