// The mix: voices summed and never dropped, held under full scale, started and stopped without
// a click; music crossfading at its own level; the WAV a recorded run writes.
#include "engine/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/synth.h"
#include "tests/temp_dir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// The default rate is the mixer's own, so a clip is resampled only where a test asks for another
// rate.
ClipRef clip(std::vector<float> samples, int rate = Mixer::kRate, const char* name = "clip") {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = rate;
    c->samples = std::move(samples);
    return c;
}
ClipRef level(float v, int n) {
    return clip(std::vector<float>(static_cast<size_t>(n), v));
}

// A steady level on both channels, for watching the crossfade.
struct Steady : MusicTrack {
    float value;
    explicit Steady(float v) : value(v) {}
    std::string name() const override { return "steady"; }
    void render(float* out, int frames, int) override {
        // Adds to the buffer instead of overwriting it, so two tracks can sound together during a
        // crossfade.
        for (int i = 0; i < 2 * frames; ++i) out[i] += value;
    }
};

std::vector<float> run(Mixer& m, int frames, int channels = 2) {
    // Filled with 9, far beyond any real sample, so that whatever render leaves unwritten shows up
    // in the checks.
    std::vector<float> out(static_cast<size_t>(frames * channels), 9.0f);
    m.render(out.data(), frames, channels);
    return out;
}
float biggestStep(const std::vector<float>& s, int channels = 2) {
    float most = 0.0f;
    // Samples are interleaved, so each is compared with the one a whole frame earlier, on the same
    // channel.
    for (size_t i = static_cast<size_t>(channels); i < s.size(); ++i)
        most = std::max(most, std::abs(s[i] - s[i - static_cast<size_t>(channels)]));
    return most;
}
float peak(const std::vector<float>& s) {
    float most = 0.0f;
    for (float x : s) most = std::max(most, std::abs(x));
    return most;
}

TEST(Mixer, VoicesOfOneMomentAreAllHeardAtTheirVolumes) {
    Mixer m;
    for (int i = 0; i < 10; ++i) m.play(level(0.05f, 400), 1.0f);
    m.play(level(0.2f, 400), 0.5f);
    const auto out = run(m, 300);
    // Past the fade in: ten at 0.05 and one at half of 0.2, on both channels.
    EXPECT_NEAR(out[2 * 200], 0.6f, 1e-4f);
    EXPECT_NEAR(out[2 * 200 + 1], 0.6f, 1e-4f);
    EXPECT_EQ(m.voices(), 11u);
    // 300 and 200 frames together pass the 400 of each clip.
    run(m, 200);
    EXPECT_EQ(m.voices(), 0u) << "finished voices go";
}

TEST(Mixer, LoudSumsStayUnderFullScaleWithoutClicks) {
    Mixer m;
    // Forty loud low tones at once, well past what any moment of the game plays together.
    for (int i = 0; i < 40; ++i)
        m.play(synth::share(synth::tone("t", 110.0f + 3.0f * i, 1.0f, synth::Wave::Sine, {}, 0.9f)),
               1.0f);
    const auto out = run(m, Mixer::kRate);
    EXPECT_LT(peak(out), 0.96f);
    EXPECT_GT(peak(out), 0.5f) << "held down, not silenced";
    // The tones are low and move little from one frame to the next, so a large step would be a
    // click.
    EXPECT_LT(biggestStep(out), 0.25f);
}

TEST(Mixer, AVoiceThatGivesWayFadesOut) {
    // The second argument limits how many voices play at once, here to two.
    Mixer m(Mixer::kRate, 2);
    m.play(level(0.6f, 5000), 1.0f);
    m.play(level(0.1f, 5000), 1.0f);
    run(m, 200);
    m.play(level(0.1f, 5000), 1.0f);  // the first, oldest, gives way
    const auto out = run(m, 1000);
    EXPECT_LT(biggestStep(out), 0.01f) << "no jump where it stops";
    // Only the two quiet voices are left: 0.1 + 0.1. The one that gave way at 0.6 has faded out
    // completely and is not counted below.
    EXPECT_NEAR(out.back(), 0.2f, 1e-4f);
    EXPECT_EQ(m.voices(), 2u);
}

TEST(Mixer, ResamplesClipsToItsRate) {
    // At 100 frames a second a clip of rate 50 moves half a sample per frame. Frame 101 falls at
    // sample 50.5, between 0.050 and 0.051, and frame 150 exactly on sample 75. The 200 frames use
    // only half the ramp, so its end is never reached.
    Mixer m(100);
    std::vector<float> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.001f * static_cast<float>(i);
    m.play(clip(ramp, 50), 1.0f);
    const auto out = run(m, 200, 1);
    // Twice the clip's rate: halfway samples between, once the fade in is over.
    EXPECT_NEAR(out[101], 0.0505f, 1e-5f);
    EXPECT_NEAR(out[150], 0.075f, 1e-5f);
}

TEST(Mixer, MusicCrossfadesAndFollowsItsLevel) {
    Mixer m;
    auto a = std::make_shared<Steady>(0.3f), b = std::make_shared<Steady>(-0.3f);
    m.setMusic(a, 0.1f);
    // A fifth of a second is twice the fade, so the last sample is past it.
    auto out = run(m, Mixer::kRate / 5);
    EXPECT_NEAR(out.back(), 0.3f, 1e-4f);
    m.setMusic(b, 0.1f);
    out = run(m, Mixer::kRate / 5);
    // kRate / 20 frames are 0.05 s, the middle of the 0.1 s fade. The levels are opposite, so
    // equal shares cancel to zero. The factor 2 steps over both channels.
    EXPECT_NEAR(out[2 * (Mixer::kRate / 20)], 0.0f, 0.02f) << "halfway: each at half";
    EXPECT_NEAR(out.back(), -0.3f, 1e-4f);
    // The change of 0.6 is spread over the fade's kRate / 10 frames; switching at once would show
    // as one step of 0.6.
    EXPECT_LT(biggestStep(out), 0.001f);
    EXPECT_EQ(m.music(), b);

    m.setMusicGain(0.5f);
    out = run(m, Mixer::kRate / 5);
    // The gain scales the track's level: -0.3 * 0.5.
    EXPECT_NEAR(out.back(), -0.15f, 1e-4f);
    EXPECT_LT(biggestStep(out), 0.001f) << "a volume step glides";
    // No track means fading to silence, which has to end at exactly zero.
    m.setMusic(nullptr, 0.05f);
    out = run(m, Mixer::kRate / 5);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST(Mixer, HeldFadesEverythingOutAndBack) {
    Mixer m;
    // A fade of 0 brings the music in at once, so the fades seen below come from setHeld alone.
    m.setMusic(std::make_shared<Steady>(0.3f), 0.0f);
    run(m, 100);
    m.setHeld(true);
    auto out = run(m, Mixer::kRate / 10);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_LT(biggestStep(out), 0.001f);
    m.setHeld(false);
    out = run(m, Mixer::kRate / 10);
    EXPECT_NEAR(out.back(), 0.3f, 1e-4f);
}

TEST(Mixer, MonoDevicesGetBothChannels) {
    Mixer m;
    m.setMusic(std::make_shared<Steady>(0.3f), 0.0f);
    const auto out = run(m, 10, 1);
    // The level stays at 0.3; adding left and right together would give 0.6.
    EXPECT_NEAR(out.back(), 0.3f, 1e-5f);
}

TEST(RecordingAudio, WritesGameTimeAsA16BitStereoWav) {
    TempDir dir;
    const std::string path = (dir.path() / "run.wav").string();
    {
        // Destroyed at the end of this block, before the file is read back, so no output is still
        // waiting in a buffer when the size is checked.
        RecordingAudio rec;
        ASSERT_TRUE(rec.open(path));
        rec.setMusic(std::make_shared<Steady>(0.25f), 0.0f);
        // Frames of a third of a millisecond's odd parts still add up to the time played.
        for (int i = 0; i < 60; ++i) rec.advance(1.0 / 60.0);
        EXPECT_NEAR(rec.written(), 1.0, 1.0 / Mixer::kRate);
        // Played after the last advance, so it adds no frames to the file, and the last sample
        // checked below is still the music's. The clip's name is noted all the same.
        rec.play(level(0.5f, 10), 1.0f);
        EXPECT_EQ(rec.takePlayed(), std::vector<std::string>{"clip"});
    }
    std::ifstream f(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    // 44 bytes of header, then one second of frames with two channels of two bytes each.
    ASSERT_EQ(b.size(), 44u + 4u * Mixer::kRate);
    auto u32 = [&](size_t at) {
        // WAV numbers are little-endian. The top byte is made unsigned before its shift, which
        // could otherwise reach the sign bit of an int.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(u16(20), 1u);  // PCM
    EXPECT_EQ(u16(22), 2u);
    EXPECT_EQ(u32(24), static_cast<uint32_t>(Mixer::kRate));
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(u32(40), 4u * Mixer::kRate);
    // The right channel of the last frame: 0.25 * 32767 is 8191.75, which rounds to 8192.
    EXPECT_EQ(static_cast<int16_t>(u16(b.size() - 2)), static_cast<int16_t>(0.25f * 32767 + 0.5f));
}

TEST(RecordingAudio, AFileThatCannotBeMadeIsRefused) {
    RecordingAudio rec;
    // The folder does not exist, so open returns false, and the recorder has to stay usable
    // without a file.
    EXPECT_FALSE(rec.open("/nonexistent-folder/run.wav"));
    rec.advance(0.1);  // and nothing breaks
}

}  // namespace
