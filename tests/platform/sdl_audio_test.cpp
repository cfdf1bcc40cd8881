// The one-shot mixer, and the audio device as the game meets it: a silent device when there is
// one, the null backend when there is none.
#include "engine/platform/sdl_audio.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio.h"
#include "engine/harness.h"
#include "engine/log.h"
#include "engine/platform/sdl_platform.h"
#include "tests/platform/gl_test_support.h"

using namespace engine;
using engine::platform::addVoice;
using engine::platform::mixVoices;
using engine::platform::Voice;

namespace {

// The default rate of 100 equals the device rate the mixer tests ask for, so samples pass through
// one for one unless a test names another rate.
ClipRef clip(std::vector<float> samples, int rate = 100, const char* name = "clip") {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = rate;
    c->samples = std::move(samples);
    return c;
}

TEST(AudioMixer, SumsVoicesAtTheirVolumesAndDropsFinishedOnes) {
    std::vector<Voice> voices;
    addVoice(voices, {clip({0.25f, 0.25f, 0.25f, 0.25f}), 1.0f});
    addVoice(voices, {clip({0.5f, 0.5f}), 0.5f});
    // Starts out filled with 9 to show that the mixer overwrites the buffer, silent tail included,
    // and doesn't add to what was there.
    std::vector<float> out(12, 9.0f);
    // Six stereo frames make 12 values. Frames 0 and 1 hold 0.25 + 0.5 x 0.5 = 0.5, frames 2 and 3
    // only the longer clip's 0.25, and the last two nothing.
    mixVoices(voices, out.data(), 6, 2, 100);  // stereo: each sample on both channels
    const std::vector<float> want = {0.5f,  0.5f,  0.5f, 0.5f, 0.25f, 0.25f,
                                     0.25f, 0.25f, 0,    0,    0,     0};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << "sample " << i;
    EXPECT_TRUE(voices.empty());
}

TEST(AudioMixer, ClampsLoudSumsAndCarriesOnAcrossCalls) {
    std::vector<Voice> voices;
    addVoice(voices, {clip({0.8f, 0.8f, 0.8f, -0.8f, -0.8f, -0.8f}), 1.0f});
    addVoice(voices, {clip({0.8f, 0.8f, 0.8f, -0.8f, -0.8f, -0.8f}), 1.0f});
    std::vector<float> first(3), second(3);
    // 0.8 + 0.8 = 1.6 is held to 1. Three of the six samples are used up, so both voices stay, and
    // the second call has to go on at the fourth sample, where the sign turns.
    mixVoices(voices, first.data(), 3, 1, 100);
    ASSERT_EQ(voices.size(), 2u);
    mixVoices(voices, second.data(), 3, 1, 100);
    EXPECT_EQ(first, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(second, (std::vector<float>{-1.0f, -1.0f, -1.0f}));
}

TEST(AudioMixer, ResamplesClipsToTheDeviceRate) {
    std::vector<Voice> voices;
    // At half the device's rate, each output moves half a sample: output 1 lies between 0 and 0.2
    // and gives 0.1. Output 6 reaches the last sample, 0.6; output 7 is past the end and silent,
    // not a held 0.6.
    addVoice(voices, {clip({0.0f, 0.2f, 0.4f, 0.6f}, 50), 1.0f});
    std::vector<float> out(8);
    mixVoices(voices, out.data(), 8, 1, 100);  // twice the clip's rate: halfway samples between
    const std::vector<float> want = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.0f};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(out[i], want[i], 1e-6f) << "sample " << i;
}

TEST(AudioMixer, OldestVoiceGivesWayWhenAllAreBusy) {
    std::vector<Voice> voices;
    // Seventeen has to stay above kMaxVoices, or the first clip would still be among the voices
    // and the check on names would fail.
    for (int i = 0; i < 17; ++i)
        addVoice(voices, {clip({0.1f}, 100, i == 0 ? "first" : "later"), 1.0f});
    ASSERT_EQ(voices.size(), engine::platform::kMaxVoices);
    for (const Voice& v : voices) EXPECT_EQ(v.clip->name, "later");
    addVoice(voices, {clip({}), 1.0f});  // nothing to play: not a voice
    addVoice(voices, {nullptr, 1.0f});
    EXPECT_EQ(voices.size(), engine::platform::kMaxVoices);
}

TEST(AudioDevice, PlaysThroughTheEngineWhenADeviceOpens) {
    zentrel_test::useHeadlessDevices("dummy");
    Harness h;
    engine::platform::SdlPlatform p;
    ASSERT_TRUE(p.open());
    EXPECT_FALSE(p.audioAvailable()) << "opened before the first frame is shown";
    // Sound waits for a shown frame: draw, present and pump events in this order before expecting
    // the device.
    h.frames(1);
    p.present();
    ASSERT_TRUE(p.pumpEvents());
    EXPECT_TRUE(p.audioAvailable());
    h.engine.audio().play(clip({0.1f, 0.2f}, 44100, "pop"), 1.0f);
    EXPECT_EQ(h.engine.audio().takePlayed(), std::vector<std::string>{"pop"});
}

TEST(AudioDevice, NoDeviceMeansOneLineAndSilentPlay) {
    zentrel_test::useHeadlessDevices("no-such-audio-driver");
    Harness h;
    engine::platform::SdlPlatform p;
    ASSERT_TRUE(p.open());
    h.frames(1);
    p.present();
    ASSERT_TRUE(p.pumpEvents());
    // The second pump gives a failed opening the chance to be tried or logged again; the count
    // below allows one line.
    ASSERT_TRUE(p.pumpEvents());
    EXPECT_FALSE(p.audioAvailable());
    int lines = 0;
    for (const auto& l : logLines()) lines += l.rfind("AUDIO:", 0) == 0;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(logContains("AUDIO: no sound device, the game plays without sound"));
    // The engine still records the clip as played, so game code sees the same result with or
    // without a device.
    h.engine.audio().play(clip({0.1f}, 44100, "pop"), 1.0f);
    EXPECT_EQ(h.engine.audio().takePlayed(), std::vector<std::string>{"pop"});
    ASSERT_TRUE(p.pumpEvents());
    h.frames(1);  // and the game goes on
}

}  // namespace
