// What the audio thread costs: one second of the mix, in the device's blocks of 512 frames, with
// the play music crossfading from the menu's and a clear's cues over it, as in a busy moment.
#include <benchmark/benchmark.h>

#include "engine/mixer.h"
#include "game/content/music.h"
#include "game/content/sounds.h"

namespace {

void BM_MixOneSecond(benchmark::State& state) {
    engine::Mixer mixer;
    mixer.setMusic(music::make(music::Mood::Menu, 1), 0.0f);
    std::vector<float> block(512 * 2);
    for (int i = 0; i < 200; ++i) mixer.render(block.data(), 512, 2);
    mixer.setMusic(music::make(music::Mood::Play, 2), 2.5f);
    const int blocks = engine::Mixer::kRate / 512;
    for (auto _ : state) {
        for (int i = 0; i < blocks; ++i) {
            if (i % 20 == 0) {
                mixer.play(sounds::cue(sounds::Cue::Clear3), 1.0f);
                mixer.play(sounds::cup(i / 20), 1.0f);
            }
            mixer.render(block.data(), 512, 2);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetLabel("per second of sound");
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
