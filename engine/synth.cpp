#include "engine/synth.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/log.h"

namespace engine::synth {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Negative times count as zero and rates below 1 as 1, so the result is a usable length or offset.
// For example 0.09 s at 44100 gives 3969 samples.
size_t sampleCount(float seconds, int rate) {
    return static_cast<size_t>(
        std::lround(std::max(0.0f, seconds) * static_cast<float>(std::max(1, rate))));
}

// Harmonics stop here: above it a square's or a saw's partials fold back as noise, and its
// edges jump so far between two samples that they click.
constexpr float kTopHarmonicHz = 3000.0f;

// One period of the wave at phase 0..1, for a note of `freq` Hz. The square and the saw are
// summed from their harmonics below kTopHarmonicHz: band-limited, so they never step.
float waveAt(Wave w, float phase, float freq) {
    switch (w) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle:
            return 1.0f - 4.0f * std::abs(phase - 0.5f);
        case Wave::Square:
        case Wave::Saw: {
            const int top = std::max(1, static_cast<int>(kTopHarmonicHz / std::max(freq, 1.0f)));
            float v = 0.0f;
            for (int k = 1; k <= top; ++k) {
                if (w == Wave::Square && k % 2 == 0) continue;
                v += std::sin(kTwoPi * phase * static_cast<float>(k)) / static_cast<float>(k);
            }
            // The series of the naive waves (4/pi for the square; -2/pi for the saw, rising),
            // a little lower: the ripple at their edges would overshoot full height.
            constexpr float kPi = 3.14159265f;
            return w == Wave::Square ? v * 4.0f / kPi / 1.3f : -v * 2.0f / kPi / 1.2f;
        }
    }
    return 0.0f;
}

// Level of the envelope at time t of a note lasting `total` seconds (release included).
float envelopeAt(Envelope e, float t, float total) {
    // A note shorter than its envelope gets a squeezed one, so it still sounds.
    const float need = e.attack + e.release;
    // Both parts shrink by the same ratio. With attack 0.005 and release 0.08 in a 0.04 s note,
    // the ratio is about 0.47, so they become about 0.0024 and 0.0376 and fill the note exactly.
    if (need > total && need > 0.0f) {
        e.attack *= total / need;
        e.release *= total / need;
    }
    // Decay gets only the time left between attack and release, which is none once they have been
    // squeezed.
    e.decay = std::min(e.decay, std::max(0.0f, total - e.attack - e.release));
    // The level with the release left out. With sustain 0.6, decay 0.05 and attack 0.005, t = 0.03
    // is halfway down the decay and gives 0.8.
    auto held = [&](float x) {
        if (x < e.attack) return x / std::max(e.attack, 1e-6f);
        if (x < e.attack + e.decay)
            return 1.0f - (1.0f - e.sustain) * (x - e.attack) / std::max(e.decay, 1e-6f);
        return e.sustain;
    };
    const float releaseStart = total - e.release;
    // The release starts from wherever the note is, so it never jumps.
    const float level = t >= releaseStart && e.release > 0.0f
                            ? held(releaseStart) * (1.0f - (t - releaseStart) / e.release)
                            : held(t);
    // Rounding the sample count can place the last sample slightly past the end, where the release
    // line would go below zero.
    return std::clamp(level, 0.0f, 1.0f);
}

AudioClip blank(std::string name, float seconds, int rate) {
    AudioClip c;
    c.name = std::move(name);
    // Later code divides by the clip's own rate, so the stored value must be at least 1.
    c.sampleRate = std::max(1, rate);
    c.samples.assign(sampleCount(seconds, c.sampleRate), 0.0f);
    return c;
}

// A few samples of fade at both ends take away the click of a hard start or stop.
void declick(AudioClip& c) {
    const size_t n = c.samples.size();
    // About a millisecond: 45 samples at 44100. The n / 2 cap keeps the two fades from overlapping
    // in tiny clips, and makes an empty clip a no-op.
    const size_t fade = std::min<size_t>(n / 2, static_cast<size_t>(c.sampleRate / 1000 + 1));
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        c.samples[i] *= g;
        c.samples[n - 1 - i] *= g;
    }
}

// Oscillator driven by an instantaneous frequency, so glides stay phase-continuous.
template <class FreqAt, class LevelAt>
void oscillate(AudioClip& c, Wave w, FreqAt freqAt, LevelAt levelAt) {
    const float dt = 1.0f / static_cast<float>(c.sampleRate);
    float phase = 0.0f;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        const float t = static_cast<float>(i) * dt;
        const float f = freqAt(t);
        c.samples[i] += waveAt(w, phase, f) * levelAt(t);
        phase += f * dt;
        phase -= std::floor(phase);
    }
}

}  // namespace

AudioClip tone(std::string name, float frequency, float seconds, Wave wave, Envelope env,
               float volume, int sampleRate) {
    AudioClip c = blank(std::move(name), seconds, sampleRate);
    oscillate(
        c, wave, [&](float) { return frequency; },
        [&](float t) { return volume * envelopeAt(env, t, seconds); });
    declick(c);
    return c;
}

AudioClip pop(std::string name, float frequency, float seconds, float volume, int sampleRate) {
    AudioClip c = blank(std::move(name), seconds, sampleRate);
    const float s = std::max(seconds, 1e-3f);
    // The pitch starts at 2.5 times the given frequency and settles towards it: 520 Hz begins at
    // 1300 and is near 807 after 12% of the length. The level rises over 2 ms, then decays to
    // about 2% by the end.
    oscillate(
        c, Wave::Sine,
        [&](float t) { return frequency * (1.0f + 1.5f * std::exp(-t / (0.12f * s))); },
        [&](float t) { return volume * std::min(1.0f, t / 0.002f) * std::exp(-t / (0.25f * s)); });
    declick(c);
    return c;
}

AudioClip chime(std::string name, float fundamental, float seconds,
                const std::vector<float>& ratios, float volume, int sampleRate) {
    AudioClip c = blank(std::move(name), seconds, sampleRate);
    const float s = std::max(seconds, 1e-3f);
    // Dividing by this sum makes the partial weights add up to at most the volume, so they can't
    // exceed it together. Four ratios sum to about 2.08; at volume 0.7 the first gets 0.336 and
    // the fourth 0.084.
    float weightSum = 0.0f;
    for (size_t k = 0; k < ratios.size(); ++k) weightSum += 1.0f / static_cast<float>(k + 1);
    for (size_t k = 0; k < ratios.size(); ++k) {
        const float f = fundamental * ratios[k];
        // A partial at or above half the sample rate would fold back as a wrong, lower pitch. Its
        // weight stays in the sum, so the others don't grow louder.
        if (f <= 0.0f || f >= 0.5f * static_cast<float>(c.sampleRate)) continue;
        const float weight = volume / (static_cast<float>(k + 1) * std::max(weightSum, 1e-6f));
        const float decay = 0.35f * s / (1.0f + 0.6f * static_cast<float>(k));
        oscillate(
            c, Wave::Sine, [&](float) { return f; },
            [&](float t) { return weight * std::min(1.0f, t / 0.003f) * std::exp(-t / decay); });
    }
    declick(c);
    return c;
}

AudioClip sweep(std::string name, float fromHz, float toHz, float seconds, Wave wave, Envelope env,
                float volume, int sampleRate) {
    AudioClip c = blank(std::move(name), seconds, sampleRate);
    const float s = std::max(seconds, 1e-3f);
    // The glide raises a ratio to a power, which needs both ends above zero.
    const float a = std::max(fromHz, 1.0f), b = std::max(toHz, 1.0f);
    // Equal times cover equal ratios: from 200 to 800 Hz the midpoint is 400, not 500.
    oscillate(
        c, wave, [&](float t) { return a * std::pow(b / a, std::clamp(t / s, 0.0f, 1.0f)); },
        [&](float t) { return volume * envelopeAt(env, t, seconds); });
    declick(c);
    return c;
}

AudioClip noiseBurst(std::string name, float seconds, float brightness, float volume, uint32_t seed,
                     int sampleRate) {
    AudioClip c = blank(std::move(name), seconds, sampleRate);
    const float s = std::max(seconds, 1e-3f);
    // Its own generator: making sounds must not move the game's random sequence.
    uint32_t state = seed ? seed : 1u;
    // Brightness 0 gives 0.02, which still lets some noise through; 1 gives 1, which leaves it
    // unfiltered.
    const float alpha = std::clamp(0.02f + 0.98f * brightness, 0.02f, 1.0f);
    float low = 0.0f, peak = 0.0f;
    std::vector<float> raw(c.samples.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and map to -1 up to just below 1.
        const float white = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        low += alpha * (white - low);
        const float t = static_cast<float>(i) / static_cast<float>(c.sampleRate);
        raw[i] = low * std::min(1.0f, t / 0.003f) * std::exp(-t / (0.3f * s));
        peak = std::max(peak, std::abs(raw[i]));
    }
    // The filter loses level as it closes; bring the burst back to the asked volume.
    const float gain = peak > 1e-6f ? volume / peak : 0.0f;
    for (size_t i = 0; i < raw.size(); ++i) c.samples[i] = raw[i] * gain;
    declick(c);
    return c;
}

void mixInto(AudioClip& dst, const AudioClip& src, float atSeconds, float gain) {
    // Samples are added one to one without resampling, so a different rate would change the pitch
    // and length of the source.
    if (dst.sampleRate != src.sampleRate) {
        log("SYNTH: can't mix " + src.name + " into " + dst.name + ": sample rates differ");
        return;
    }
    const size_t start = sampleCount(atSeconds, dst.sampleRate);
    if (dst.samples.size() < start + src.samples.size())
        dst.samples.resize(start + src.samples.size(), 0.0f);
    for (size_t i = 0; i < src.samples.size(); ++i) dst.samples[start + i] += src.samples[i] * gain;
}

void normalize(AudioClip& clip, float peak) {
    float m = 0.0f;
    for (float s : clip.samples) m = std::max(m, std::abs(s));
    // An empty or practically silent clip is left alone, avoiding a division by zero or a huge
    // gain.
    if (m < 1e-6f) return;
    const float g = peak / m;
    for (float& s : clip.samples) s *= g;
}

ClipRef share(AudioClip clip) {
    return std::make_shared<const AudioClip>(std::move(clip));
}

}  // namespace engine::synth
