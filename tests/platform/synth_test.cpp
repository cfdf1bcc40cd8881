// The sound-effect synthesiser: clips of the asked length, audible, in range, and shaped as asked.
#include "engine/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace engine;
using namespace engine::synth;

namespace {

// Calls the generators and measures the samples they return: length, peak, the step between
// neighbours and sign changes. This counter serves as the pitch meter, since a plain wave changes
// sign twice a cycle and so gives about 2 x hz counts a second. It compares neighbours within
// [from, to), takes zero as positive and gives 0 for a range of fewer than two samples; to must
// not pass the end of the clip.
int zeroCrossings(const AudioClip& c, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (c.samples[i - 1] < 0.0f) != (c.samples[i] < 0.0f);
    return n;
}

TEST(Synth, EveryGeneratorMakesAnAudibleCleanClipOfTheAskedLength) {
    struct Case {
        const char* name;
        // The length and rate are stated apart from the call in make, so the two must be changed
        // together.
        float seconds;
        int rate;
        std::function<AudioClip()> make;
    };
    const Case cases[] = {
        {"sine tone", 0.3f, 44100, [] { return tone("t", 440.0f, 0.3f); }},
        {"square tone", 0.2f, 44100, [] { return tone("t", 220.0f, 0.2f, Wave::Square); }},
        {"saw tone at 22 kHz", 0.25f, 22050,
         [] { return tone("t", 330.0f, 0.25f, Wave::Saw, {}, 0.8f, 22050); }},
        {"triangle, shorter than its envelope", 0.01f, 44100,
         [] {
             // The clip is 441 samples long, while the envelope's first time alone is 0.05 s, or
             // 2205 samples; the end must still come down to near silence.
             return tone("t", 880.0f, 0.01f, Wave::Triangle, {0.05f, 0.1f, 0.5f, 0.2f});
         }},
        {"pop", 0.09f, 44100, [] { return pop("p"); }},
        {"chime", 0.8f, 44100, [] { return chime("c", 660.0f, 0.8f); }},
        {"sweep", 0.4f, 44100, [] { return sweep("s", 200.0f, 900.0f, 0.4f); }},
        {"noise burst", 0.3f, 44100, [] { return noiseBurst("n", 0.3f, 0.7f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClip clip = c.make();
        EXPECT_EQ(clip.sampleRate, c.rate);
        // Rounds halves away from zero: 0.25 s at 22050 Hz is 5512.5, so 5513 samples are
        // expected.
        EXPECT_EQ(clip.samples.size(),
                  static_cast<size_t>(std::lround(c.seconds * static_cast<float>(c.rate))));
        float peak = 0.0f;
        for (float s : clip.samples) {
            // Needed before the peak, because std::max(peak, NaN) returns peak and would hide a
            // NaN.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, 1.0f);
        // No click at either end.
        EXPECT_LT(std::abs(clip.samples.front()), 0.01f);
        EXPECT_LT(std::abs(clip.samples.back()), 0.01f);
    }
}

TEST(Synth, PitchIsTheAskedOne) {
    const AudioClip a = tone("a", 440.0f, 1.0f, Wave::Sine, {0.001f, 0.0f, 1.0f, 0.001f});
    // 440 Hz for one second crosses zero 880 times; the 4 allows for the ends.
    EXPECT_NEAR(zeroCrossings(a, 0, a.samples.size()), 880, 4);
    const AudioClip up = sweep("up", 200.0f, 800.0f, 1.0f);
    const size_t half = up.samples.size() / 2;
    const int low = zeroCrossings(up, 0, half), high = zeroCrossings(up, half, up.samples.size());
    // An even rise from 200 to 800 Hz averages 350 Hz in the first half and 650 in the second, a
    // ratio of about 1.86. A rise by equal ratios gives 2, so 1.5 holds for either.
    EXPECT_GT(high, low * 3 / 2);
}

// A naive square or saw jumps by twice its height at each edge: a click at any pitch.
TEST(Synth, SquaresAndSawsAreBandLimited) {
    for (Wave w : {Wave::Square, Wave::Saw})
        for (float hz : {110.0f, 440.0f, 1760.0f}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(w)) + " at " + std::to_string(hz));
            const AudioClip c = tone("t", hz, 0.5f, w, {0.001f, 0.0f, 1.0f, 0.001f}, 0.8f);
            float step = 0.0f, peak = 0.0f;
            for (size_t i = 1; i < c.samples.size(); ++i) {
                step = std::max(step, std::abs(c.samples[i] - c.samples[i - 1]));
                peak = std::max(peak, std::abs(c.samples[i]));
            }
            // At a height of 0.8 a naive edge would jump by 1.6, far over this limit.
            EXPECT_LT(step, 0.25f);
            EXPECT_GT(peak, 0.4f) << "about as loud as asked";
            EXPECT_LE(peak, 0.8f);
            // Two crossings a cycle over half a second make the count equal to hz; at 440 Hz the
            // slack is 8.8 + 4.
            EXPECT_NEAR(zeroCrossings(c, 0, c.samples.size()), hz, hz * 0.02f + 4);
        }
}

TEST(Synth, NoiseRepeatsForASeedAndDiffersAcrossSeeds) {
    EXPECT_EQ(noiseBurst("n", 0.1f, 0.5f, 0.6f, 7).samples,
              noiseBurst("n", 0.1f, 0.5f, 0.6f, 7).samples);
    EXPECT_NE(noiseBurst("n", 0.1f, 0.5f, 0.6f, 7).samples,
              noiseBurst("n", 0.1f, 0.5f, 0.6f, 8).samples);
}

TEST(Synth, MixIntoPlacesAndGrowsAndNormalizeSetsThePeak) {
    AudioClip base = tone("base", 440.0f, 0.1f);
    const AudioClip add = pop("add", 500.0f, 0.1f);
    mixInto(base, add, 0.05f, 0.5f);
    // The added clip starts at 0.05 s and lasts 0.1 s, so the base must grow from 4410 to 6615
    // samples.
    EXPECT_EQ(base.samples.size(), static_cast<size_t>(std::lround(0.15f * 44100.0f)));
    // This sample lies past the base's old end, so it holds the added clip alone at its gain of
    // 0.5.
    EXPECT_FLOAT_EQ(base.samples.back(), add.samples.back() * 0.5f);
    normalize(base, 0.5f);
    float peak = 0.0f;
    for (float s : base.samples) peak = std::max(peak, std::abs(s));
    EXPECT_FLOAT_EQ(peak, 0.5f);

    AudioClip other = tone("other", 440.0f, 0.1f, Wave::Sine, {}, 0.8f, 22050);
    const size_t before = base.samples.size();
    mixInto(base, other, 0.0f);  // rates differ: left alone
    EXPECT_EQ(base.samples.size(), before);
}

}  // namespace
