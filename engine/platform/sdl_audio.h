// Sound out through an SDL audio device: a small mixer of one-shots fed from the main thread.
// The mixing itself is a plain function, so it is tested without a device.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio.h"

namespace engine::platform {

// One playing one-shot.
struct Voice {
    ClipRef clip;
    float volume = 1.0f;
    double position = 0.0;  // in the clip's samples
};

constexpr size_t kMaxVoices = 16;

// Starts a voice; with every voice busy the oldest one gives way.
void addVoice(std::vector<Voice>& voices, Voice v, size_t maxVoices = kMaxVoices);
// Overwrites `out` (frames x channels, interleaved) with the sum of the voices, resampling each
// clip to `deviceRate`, and advances them; finished voices are dropped. Sums are clamped to -1..1.
void mixVoices(std::vector<Voice>& voices, float* out, int frames, int channels, int deviceRate);

class SdlAudio : public AudioBackend {
  public:
    SdlAudio();
    ~SdlAudio() override;

    // Opens the default device (44.1 kHz float); false when there is none.
    bool open();
    // Stops the device; later plays are only recorded.
    void close();
    bool isOpen() const;
    // Holds the device silent while the app is in the background.
    void setPaused(bool paused);
    int deviceRate() const;
    int deviceChannels() const;

    void play(const ClipRef& clip, float volume) override;
    // Like play, without recording the clip's name (for a backend that forwards here).
    void enqueue(const ClipRef& clip, float volume);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
