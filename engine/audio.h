// Sound: clips, sources that play one-shots, and the backend that mixes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, -1..1
    float length() const {
        return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f;
    }
};
using ClipRef = std::shared_ptr<const AudioClip>;

// Music that makes itself as it plays: each call adds its next frames (stereo, interleaved) to
// `out`. Called from the thread that mixes, never at once from two.
class MusicTrack {
  public:
    virtual ~MusicTrack() = default;
    virtual std::string name() const = 0;
    virtual void render(float* out, int frames, int rate) = 0;
};
using MusicRef = std::shared_ptr<MusicTrack>;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts a one-shot at the given volume (0..1); it mixes over whatever is playing.
    virtual void play(const ClipRef& clip, float volume) = 0;
    // Crossfades to this music (none: fades out). A backend that mixes nothing only keeps it.
    virtual void setMusic(const MusicRef& track, float fadeSeconds) {
        (void)fadeSeconds;
        music_ = track;
    }
    // The music's level, 0..1.
    virtual void setMusicGain(float gain) { musicGain_ = gain; }
    // Game time passed: a backend that mixes in game time mixes this much.
    virtual void advance(double seconds) { (void)seconds; }
    // In the background nothing is heard.
    virtual void setPaused(bool paused) { (void)paused; }
    const MusicRef& music() const { return music_; }
    float musicGain() const { return musicGain_; }
    // Names of clips started since the last take (tests and the script dump read this).
    std::vector<std::string> takePlayed() { return std::move(played_); }

  protected:
    void record(const ClipRef& clip) {
        // Only the recent history matters to readers; a long session must not grow it forever.
        if (played_.size() >= 1024) played_.erase(played_.begin(), played_.begin() + 512);
        played_.push_back(clip ? clip->name : std::string());
    }

  private:
    std::vector<std::string> played_;
    MusicRef music_;
    float musicGain_ = 1.0f;
};

class NullAudio : public AudioBackend {
  public:
    void play(const ClipRef& clip, float /*volume*/) override { record(clip); }
};

class AudioSource : public Behaviour<AudioSource> {
  public:
    float volume = 1.0f;
    bool mute = false;
    // Plays the clip once over anything already playing. A missing clip plays nothing.
    void playOneShot(const ClipRef& clip, float volumeScale = 1.0f);
};

// Global listener volume (the sound switch sets 0 or 1).
float listenerVolume();
void setListenerVolume(float v);

}  // namespace engine
