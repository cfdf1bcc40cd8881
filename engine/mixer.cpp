/*
 * Mixes one-shot clips and crossfading music into float frames, and stores such frames as a 16-bit
 * WAV. Starting a clip or changing the music just records state; render() makes the sound and
 * moves positions, fades and gains on, so mixer time passes by frames rendered. A block sums the
 * voices in mono, copies them to both sides, adds the music, then applies the hold fade, limiter
 * and soft clip. For a recorded run, advance() turns game seconds into whole frames and hands them
 * to the writer, which drops them unless a file is open. Nothing here locks, so calls on one mixer
 * must not overlap.
 */
#include "engine/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine {

namespace {
// A sample's start and a stolen voice's stop are ramped: a jump to or from a loud sample would
// click.
constexpr int kFadeIn = 64;
constexpr float kStealFadeSeconds = 0.006f;
// The limiter holds the sum at this level and lets go slowly; the soft clip after it only
// catches what a single sample could still overshoot.
constexpr float kLimit = 0.8f;
constexpr float kReleaseSeconds = 0.25f;
constexpr float kCeiling = 0.95f;

// Leaves levels up to kLimit untouched and bends the rest towards kCeiling without a corner at the
// join. For example 1.0 gives 0.8 + 0.15 * tanh(0.2 / 0.15), about 0.93.
float softClip(float x) {
    const float a = std::abs(x);
    if (a <= kLimit) return x;
    const float room = kCeiling - kLimit;
    return std::copysign(kLimit + room * std::tanh((a - kLimit) / room), x);
}

// Moves `now` towards `target` by at most `step`.
float glide(float now, float target, float step) {
    // Stopping at the target makes a glide land on it exactly; render() relies on this when it
    // compares a finished fade with 0.0f.
    if (now < target) return std::min(target, now + step);
    return std::max(target, now - step);
}
}  // namespace

// A rate of at least 1 keeps the divisions by rate_ finite.
Mixer::Mixer(int rate, size_t maxVoices) : rate_(std::max(1, rate)), maxVoices_(maxVoices) {}

void Mixer::play(const ClipRef& clip, float volume) {
    // Written as !(volume > 0) so that NaN is refused too. Refusing empty clips matters to
    // render(), where size() - 1 would wrap around.
    if (!clip || clip->samples.empty() || !(volume > 0.0f) || maxVoices_ == 0) return;
    // The oldest voices that still play to their end give way, fading out.
    size_t busy = 0;
    // Voices already fading are not counted, so voices_ can hold more than maxVoices_ entries for
    // a few milliseconds.
    for (const Voice& v : voices_) busy += v.fadeLeft < 0;
    // New voices go to the back and erasing keeps the order, so walking from the front meets the
    // oldest first.
    for (Voice& v : voices_) {
        if (busy < maxVoices_) break;
        if (v.fadeLeft < 0) {
            v.fadeLeft = std::max(1, static_cast<int>(kStealFadeSeconds * rate_));
            --busy;
        }
    }
    Voice v;
    v.clip = clip;
    v.volume = std::min(volume, 1.0f);
    // Source samples per output frame: a 22050 Hz clip in a 44100 Hz mix steps by 0.5, which keeps
    // its pitch.
    v.step = static_cast<double>(clip->sampleRate) / static_cast<double>(rate_);
    voices_.push_back(std::move(v));
}

void Mixer::setMusic(const MusicRef& track, float fadeSeconds) {
    if (track == music_) return;
    // Gain change per frame: 2 s at 44100 Hz gives 1/88200. A zero or negative fade gives 1, a
    // full change in one frame.
    const float per = 1.0f / std::max(1.0f, std::max(0.0f, fadeSeconds) * rate_);
    for (Track& t : tracks_) {
        t.target = 0.0f;
        t.perSample = per;
    }
    music_ = track;
    if (!track) return;
    // A track that was fading out comes back from where it is.
    for (Track& t : tracks_)
        if (t.track == track) {
            // Its gain is kept and perSample was set in the loop above, so the track turns round
            // without a jump or a second entry.
            t.target = 1.0f;
            return;
        }
    tracks_.push_back({track, 0.0f, 1.0f, per});
}

void Mixer::setMusicGain(float gain) {
    // std::clamp would let NaN through, so a value that is not finite becomes silence.
    musicGain_ = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
    // With no music to hear, nothing can click: the next track starts at this level.
    if (tracks_.empty()) musicGainNow_ = musicGain_;
}

void Mixer::render(float* out, int frames, int channels) {
    frames = std::max(0, frames);
    channels = std::max(1, channels);
    const size_t n = static_cast<size_t>(frames);
    stereo_.assign(n * 2, 0.0f);

    // Voices: mono clips, heard from the middle.
    mono_.assign(n, 0.0f);
    for (Voice& v : voices_) {
        const auto& s = v.clip->samples;
        const double last = static_cast<double>(s.size() - 1);
        const float fadeStep = 1.0f / std::max(1.0f, kStealFadeSeconds * static_cast<float>(rate_));
        // Stops at the clip's end or when a stolen voice's fade reaches 0; the erase below tests
        // the same two conditions.
        for (size_t f = 0; f < n && v.position <= last && v.fadeLeft != 0; ++f) {
            const size_t i = static_cast<size_t>(v.position);
            const float t = static_cast<float>(v.position - static_cast<double>(i));
            // Since position never passes last here, i + 1 is out of range just when t is 0; the
            // 0.0f avoids the read and adds nothing to the sound.
            const float a = s[i], b = i + 1 < s.size() ? s[i + 1] : 0.0f;
            float g = v.volume;
            if (v.age < kFadeIn) g *= static_cast<float>(v.age) / kFadeIn;
            if (v.fadeLeft > 0) g *= static_cast<float>(v.fadeLeft--) * fadeStep;
            mono_[f] += (a + (b - a) * t) * g;
            v.position += v.step;
            ++v.age;
        }
    }
    std::erase_if(voices_, [](const Voice& v) {
        return v.fadeLeft == 0 || v.position > static_cast<double>(v.clip->samples.size() - 1);
    });
    for (size_t f = 0; f < n; ++f) stereo_[2 * f] = stereo_[2 * f + 1] = mono_[f];

    // Music: each track at its crossfade's level, all at the music's level.
    const float gainStep = 1.0f / (0.05f * static_cast<float>(rate_));
    // Once the hold has faded to silence the tracks are not rendered, so they resume from the same
    // place. Voices above still run on, unheard.
    const bool silentHold = held_ && master_ <= 0.0f;
    if (!silentHold && !tracks_.empty()) {
        std::vector<float> level(n);
        float g = musicGainNow_;
        // The level is worked out once per frame for all tracks; gliding inside the track loop
        // would move it once per track and speed it up during a crossfade.
        for (size_t f = 0; f < n; ++f) level[f] = g = glide(g, musicGain_, gainStep);
        musicGainNow_ = g;
        for (Track& t : tracks_) {
            scratch_.assign(n * 2, 0.0f);
            t.track->render(scratch_.data(), frames, rate_);
            for (size_t f = 0; f < n; ++f) {
                t.gain = glide(t.gain, t.target, t.perSample);
                const float k = t.gain * level[f];
                stereo_[2 * f] += scratch_[2 * f] * k;
                stereo_[2 * f + 1] += scratch_[2 * f + 1] * k;
            }
        }
        // The target is tested as well, because a track that is fading in may still have a gain of
        // 0.
        std::erase_if(tracks_, [](const Track& t) { return t.target == 0.0f && t.gain == 0.0f; });
    }

    // The whole: the background's fade, the limiter, the soft clip.
    const float masterStep = 1.0f / (0.03f * static_cast<float>(rate_));
    const float release = 1.0f / (kReleaseSeconds * static_cast<float>(rate_));
    for (size_t f = 0; f < n; ++f) {
        master_ = glide(master_, held_ ? 0.0f : 1.0f, masterStep);
        float l = stereo_[2 * f] * master_, r = stereo_[2 * f + 1] * master_;
        // An infinite peak would drive limiterGain_ to 0, and infinity times 0 is NaN, so such a
        // frame is silenced before the limiter sees it.
        if (!std::isfinite(l) || !std::isfinite(r)) l = r = 0.0f;
        // One peak for both sides gives them the same gain, which keeps the stereo balance. A peak
        // of 1.6 cuts the gain to 0.5 at once; at 44100 Hz it then recovers by 1/11025 a frame,
        // about an eighth of a second back to 1.
        const float peak = std::max(std::abs(l), std::abs(r));
        if (peak * limiterGain_ > kLimit)
            limiterGain_ = kLimit / peak;
        else
            limiterGain_ = std::min(1.0f, limiterGain_ + release);
        l = softClip(l * limiterGain_);
        r = softClip(r * limiterGain_);
        float* o = out + f * static_cast<size_t>(channels);
        if (channels == 1) {
            o[0] = 0.5f * (l + r);
        } else {
            o[0] = l;
            o[1] = r;
            for (int c = 2; c < channels; ++c) o[c] = 0.0f;
        }
    }
}

// ---------------------------------------------------------------- WAV

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string& path, int rate, int channels) {
    // Finishes any earlier file first, so its header gets that file's frame count before frames_
    // is reset.
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    rate_ = rate;
    channels_ = channels;
    frames_ = 0;
    writeHeader();
    return true;
}

namespace {
// Bytes are picked out by shifts, lowest first, so the file is little-endian whatever the
// machine's own order.
void put32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
}  // namespace

// Rewrites the 44 header bytes from frames_ and leaves the file position just after them. That is
// where the first samples belong after open(); later callers must seek back to the end before
// adding more.
void WavWriter::writeHeader() {
    const uint64_t bytes = frames_ * static_cast<uint64_t>(channels_) * 2;
    // Capped so that 36 + data below still fits in 32 bits.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36));
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file_);
    put32(file_, 36 + data);
    std::fwrite("WAVEfmt ", 1, 8, file_);
    put32(file_, 16);
    put16(file_, 1);  // PCM
    put16(file_, static_cast<uint16_t>(channels_));
    put32(file_, static_cast<uint32_t>(rate_));
    put32(file_, static_cast<uint32_t>(rate_ * channels_ * 2));
    put16(file_, static_cast<uint16_t>(channels_ * 2));
    put16(file_, 16);
    std::fwrite("data", 1, 4, file_);
    put32(file_, data);
}

void WavWriter::write(const float* samples, int frames) {
    if (!file_ || frames <= 0) return;
    const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    std::vector<unsigned char> bytes(n * 2);
    for (size_t i = 0; i < n; ++i) {
        const float x = std::clamp(samples[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends within int16_t: -1 becomes -32767, and 0.5 becomes
        // 16384 after rounding.
        const auto v = static_cast<int16_t>(std::lround(x * 32767.0f));
        bytes[2 * i] = static_cast<unsigned char>(static_cast<uint16_t>(v) & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    frames_ += static_cast<uint64_t>(frames);
    // The header is kept true as it goes, so a run that is killed still leaves a file that opens.
    const long end = std::ftell(file_);
    writeHeader();
    std::fseek(file_, end, SEEK_SET);
}

void WavWriter::close() {
    if (!file_) return;
    writeHeader();
    std::fclose(file_);
    // Clearing the pointer turns a second close(), such as the destructor's, into a no-op.
    file_ = nullptr;
}

// ---------------------------------------------------------------- a run's recording

bool RecordingAudio::open(const std::string& path) {
    return wav_.open(path, mixer_.rate(), 2);
}

void RecordingAudio::play(const ClipRef& clip, float volume) {
    record(clip);
    mixer_.play(clip, volume);
}

void RecordingAudio::setMusic(const MusicRef& track, float fadeSeconds) {
    AudioBackend::setMusic(track, fadeSeconds);
    mixer_.setMusic(track, fadeSeconds);
}

void RecordingAudio::setMusicGain(float gain) {
    AudioBackend::setMusicGain(gain);
    mixer_.setMusicGain(gain);
}

void RecordingAudio::setPaused(bool paused) {
    // Frames are still rendered and written while paused, so the recording keeps its length in
    // game time and holds silence once the fade is done.
    mixer_.setHeld(paused);
}

void RecordingAudio::advance(double seconds) {
    if (!(seconds > 0.0)) return;
    // The fraction of a frame is carried over so that rounding does not build up. At 44100 Hz,
    // steps of 1/64 s owe 689.0625 frames: 689 are written each time, and the sixteenth call
    // writes 690.
    owed_ += seconds * mixer_.rate();
    const int frames = static_cast<int>(std::floor(owed_));
    if (frames <= 0) return;
    owed_ -= frames;
    buffer_.resize(static_cast<size_t>(frames) * 2);
    mixer_.render(buffer_.data(), frames, 2);
    wav_.write(buffer_.data(), frames);
    framesDone_ += static_cast<uint64_t>(frames);
}

}  // namespace engine
