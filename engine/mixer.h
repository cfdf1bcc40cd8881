// The game's mix: one-shot voices and up to a few pieces of music crossfading, summed and held
// under full scale. A plain object, fed by whatever pulls the sound: a device's callback, or a
// headless run that writes its sound to a file in game time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace engine {

class Mixer {
  public:
    static constexpr int kRate = 44100;
    static constexpr size_t kMaxVoices = 48;

    explicit Mixer(int rate = kRate, size_t maxVoices = kMaxVoices);

    // Starts a one-shot over everything playing; with every voice busy the oldest fades out.
    void play(const ClipRef& clip, float volume);
    // Fades the music there is out and this one in, over `fadeSeconds`; the same track again
    // changes nothing, and none fades the music out.
    void setMusic(const MusicRef& track, float fadeSeconds);
    // The music's level, 0..1 (the player's music volume, the sound switch, the background).
    // Changes glide, so a step of the volume never clicks.
    void setMusicGain(float gain);
    // Overwrites `out` (frames x channels, interleaved) with the next frames of the mix.
    void render(float* out, int frames, int channels);

    int rate() const { return rate_; }
    size_t voices() const { return voices_.size(); }
    // Fades everything out (and holds the music where it is) or back in.
    void setHeld(bool held) { held_ = held; }
    // The track fading in or playing, if any.
    const MusicRef& music() const { return music_; }

  private:
    struct Voice {
        ClipRef clip;
        float volume = 1.0f;
        double position = 0.0;
        double step = 1.0;
        int age = 0;        // samples played, for the fade in
        int fadeLeft = -1;  // samples of its fade out once stolen; -1: plays to its end
    };
    struct Track {
        MusicRef track;
        float gain = 0.0f;
        float target = 1.0f;
        float perSample = 1.0f;
    };

    int rate_;
    size_t maxVoices_;
    std::vector<Voice> voices_;
    std::vector<Track> tracks_;
    MusicRef music_;
    float musicGain_ = 1.0f;
    float musicGainNow_ = 1.0f;
    float limiterGain_ = 1.0f;
    bool held_ = false;
    float master_ = 1.0f;
    std::vector<float> mono_, stereo_, scratch_;
};

// A 16-bit PCM WAV file written as the sound is made; the header's sizes are set when it closes.
class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool open(const std::string& path, int rate, int channels);
    // Interleaved frames, -1..1 (clamped).
    void write(const float* samples, int frames);
    void close();
    bool isOpen() const { return file_ != nullptr; }

  private:
    std::FILE* file_ = nullptr;
    int channels_ = 2;
    int rate_ = Mixer::kRate;
    uint64_t frames_ = 0;
    void writeHeader();
};

// Sound for a headless or scripted run: everything plays into a mixer that runs in game time,
// and its stereo mix goes to a WAV file.
class RecordingAudio : public AudioBackend {
  public:
    // False (and nothing recorded) when the file cannot be made.
    bool open(const std::string& path);
    void play(const ClipRef& clip, float volume) override;
    void setMusic(const MusicRef& track, float fadeSeconds) override;
    void setMusicGain(float gain) override;
    void advance(double seconds) override;
    void setPaused(bool paused) override;
    Mixer& mixer() { return mixer_; }
    // Seconds written so far.
    double written() const { return static_cast<double>(framesDone_) / mixer_.rate(); }

  private:
    Mixer mixer_;
    WavWriter wav_;
    double owed_ = 0.0;  // frames of game time not written yet (a frame's part left over)
    uint64_t framesDone_ = 0;
    std::vector<float> buffer_;
};

}  // namespace engine
