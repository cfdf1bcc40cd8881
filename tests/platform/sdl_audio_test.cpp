// The audio device as the game meets it: a silent device when there is one, the null backend
// when there is none.
#include "engine/platform/sdl_audio.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio.h"
#include "engine/harness.h"
#include "engine/log.h"
#include "engine/platform/sdl_platform.h"
#include "tests/platform/gl_test_support.h"

using namespace engine;

namespace {

// The name matters most here: the engine reports played clips by name, and the tests compare that
// report.
ClipRef clip(std::vector<float> samples, int rate = 100, const char* name = "clip") {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = rate;
    c->samples = std::move(samples);
    return c;
}

TEST(AudioDevice, PlaysThroughTheEngineWhenADeviceOpens) {
    zentrel_test::useHeadlessDevices("dummy");
    Harness h;
    engine::platform::SdlPlatform p;
    ASSERT_TRUE(p.open());
    EXPECT_FALSE(p.audioAvailable()) << "opened before the first frame is shown";
    // The device isn't there right after open(). The order of frame, present and pumpEvents is
    // what gets it opened, so the check for it comes only after all three.
    h.frames(1);
    p.present();
    ASSERT_TRUE(p.pumpEvents());
    EXPECT_TRUE(p.audioAvailable());
    h.engine.audio().play(clip({0.1f, 0.2f}, 44100, "pop"), 1.0f);
    EXPECT_EQ(h.engine.audio().takePlayed(), std::vector<std::string>{"pop"});
}

// SDL knows no driver of this name, so only the sound fails to start; video still uses the
// offscreen driver and the window opens as usual.
TEST(AudioDevice, NoDeviceMeansOneLineAndSilentPlay) {
    zentrel_test::useHeadlessDevices("no-such-audio-driver");
    Harness h;
    engine::platform::SdlPlatform p;
    ASSERT_TRUE(p.open());
    h.frames(1);
    p.present();
    ASSERT_TRUE(p.pumpEvents());
    // A second round of events shows that the failure isn't reported again: the count below must
    // stay at one.
    ASSERT_TRUE(p.pumpEvents());
    EXPECT_FALSE(p.audioAvailable());
    int lines = 0;
    for (const auto& l : logLines()) lines += l.rfind("AUDIO:", 0) == 0;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(logContains("AUDIO: no sound device, the game plays without sound"));
    // Playing must still be recorded without a device, so game code can call it without asking
    // whether there is sound.
    h.engine.audio().play(clip({0.1f}, 44100, "pop"), 1.0f);
    EXPECT_EQ(h.engine.audio().takePlayed(), std::vector<std::string>{"pop"});
    ASSERT_TRUE(p.pumpEvents());
    h.frames(1);  // and the game goes on
}

}  // namespace
