// A small synthesiser for the game's sound effects: every clip is made in code at start-up
// (plain math, deterministic, no device). Each call returns a mono clip at `sampleRate`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace engine::synth {

enum class Wave { Sine, Triangle, Square, Saw };

// Attack, decay and release in seconds; sustain is a level (0..1) held until the release.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.6f;
    float release = 0.08f;
};

constexpr int kDefaultRate = 44100;

// A steady tone shaped by the envelope; the release ends at `seconds`.
AudioClip tone(std::string name, float frequency, float seconds, Wave wave = Wave::Sine,
               Envelope env = {}, float volume = 0.8f, int sampleRate = kDefaultRate);
// A short percussive blip whose pitch falls quickly (placing, tapping).
AudioClip pop(std::string name, float frequency = 520.0f, float seconds = 0.09f,
              float volume = 0.8f, int sampleRate = kDefaultRate);
// A bell: partials at the given ratios of the fundamental, higher ones fading faster.
AudioClip chime(std::string name, float fundamental, float seconds,
                const std::vector<float>& partialRatios = {1.0f, 2.0f, 3.01f, 4.2f},
                float volume = 0.7f, int sampleRate = kDefaultRate);
// A glide from one pitch to another (exponential, so it sounds even).
AudioClip sweep(std::string name, float fromHz, float toHz, float seconds, Wave wave = Wave::Sine,
                Envelope env = {}, float volume = 0.8f, int sampleRate = kDefaultRate);
// Low-passed white noise with a fast attack and exponential decay (whooshes, throw-aways).
// `brightness` 0..1 opens the filter; the seed makes it repeatable.
AudioClip noiseBurst(std::string name, float seconds, float brightness = 0.5f, float volume = 0.6f,
                     uint32_t seed = 1, int sampleRate = kDefaultRate);

// Adds `src` into `dst` starting at `atSeconds` (scaled by gain), growing dst as needed.
// Both must share a sample rate; a mismatch is ignored and logged.
void mixInto(AudioClip& dst, const AudioClip& src, float atSeconds, float gain = 1.0f);
// Scales the clip so its loudest sample has this magnitude (silence stays silent).
void normalize(AudioClip& clip, float peak = 0.9f);
// The clip as the shared reference AudioSource::playOneShot takes.
ClipRef share(AudioClip clip);

}  // namespace engine::synth
