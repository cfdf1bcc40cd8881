// Sound out through an SDL audio device: the game's mixer, fed from the main thread and pulled
// by the device's callback.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio.h"

namespace engine::platform {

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
    void setPaused(bool paused) override;
    int deviceRate() const;
    int deviceChannels() const;

    void play(const ClipRef& clip, float volume) override;
    // Like play, without recording the clip's name (for a backend that forwards here).
    void enqueue(const ClipRef& clip, float volume);
    void setMusic(const MusicRef& track, float fadeSeconds) override;
    void setMusicGain(float gain) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
