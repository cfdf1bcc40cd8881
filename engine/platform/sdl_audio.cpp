/*
 * Plays clips by summing them into the buffer SDL asks to have filled. play and enqueue put voices
 * in a pending list under a lock; SDL's audio thread runs Impl::callback, which moves them to its
 * own playing list and has mixVoices render them. Nothing sounds until open succeeds, and open
 * stores the device's real rate and channel count before it starts the callback. close stops the
 * callback before it clears the lists, so the playing list needs no lock.
 */
#include "engine/platform/sdl_audio.h"

#include <SDL2/SDL.h>
#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"

namespace engine::platform {

void addVoice(std::vector<Voice>& voices, Voice v, size_t maxVoices) {
    // Voices that could not be heard are turned away first, so they never push out one that can.
    if (!v.clip || v.clip->samples.empty() || v.volume <= 0.0f || maxVoices == 0) return;
    // New voices go to the back, so the front is the oldest. Enough are removed to leave one
    // place: 16 voices with a limit of 16 lose 1, 18 would lose 3.
    if (voices.size() >= maxVoices)
        voices.erase(voices.begin(),
                     voices.begin() + static_cast<long>(voices.size() - maxVoices + 1));
    voices.push_back(std::move(v));
}

void mixVoices(std::vector<Voice>& voices, float* out, int frames, int channels, int deviceRate) {
    const size_t n =
        static_cast<size_t>(std::max(0, frames)) * static_cast<size_t>(std::max(1, channels));
    // SDL 2 hands over the buffer uninitialised and the voices are added to what is in it, so it
    // is cleared even when nothing plays.
    std::fill(out, out + n, 0.0f);
    // Has to come before the size() - 1 below, which would wrap for an empty clip.
    std::erase_if(voices, [](const Voice& v) { return !v.clip || v.clip->samples.empty(); });
    for (Voice& v : voices) {
        const auto& s = v.clip->samples;
        // Clip samples per output frame. A 22050 Hz clip on a 44100 Hz device steps by 0.5, so
        // three samples are read at 0, 0.5, 1, 1.5 and 2.
        const double step =
            static_cast<double>(v.clip->sampleRate) / static_cast<double>(std::max(1, deviceRate));
        const double last = static_cast<double>(s.size() - 1);
        for (int f = 0; f < frames && v.position <= last; ++f) {
            const size_t i = static_cast<size_t>(v.position);
            const float t = static_cast<float>(v.position - static_cast<double>(i));
            // Linear interpolation: position 1.25 takes three quarters of sample 1 and one quarter
            // of sample 2. On the last sample t is 0, so the 0.0 just avoids reading past the end.
            const float a = s[i], b = i + 1 < s.size() ? s[i + 1] : 0.0f;
            const float sample = (a + (b - a) * t) * v.volume;
            for (int c = 0; c < channels; ++c)
                out[static_cast<size_t>(f) * static_cast<size_t>(channels) +
                    static_cast<size_t>(c)] += sample;
            v.position += step;
        }
    }
    // A voice cut off by the end of the buffer stays, and the next call goes on from its position.
    std::erase_if(voices, [](const Voice& v) {
        return v.position > static_cast<double>(v.clip->samples.size() - 1);
    });
    // Clamped after the whole sum, so voices of 0.8 and -0.5 give 0.3 however they are ordered,
    // and two of 0.8 give 1.
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

struct SdlAudio::Impl {
    SDL_AudioDeviceID device = 0;
    int rate = 44100;
    int channels = 1;
    bool ownsSubsystem = false;
    // Guards pending alone. Mixing runs outside it, so enqueue never waits for a buffer to be
    // rendered.
    std::mutex lock;
    std::vector<Voice> pending;  // main thread -> callback
    std::vector<Voice> playing;  // the callback's own

    static void callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<Impl*>(user);
        {
            std::lock_guard<std::mutex> g(self->lock);
            // The limit is applied again here, as both lists may hold kMaxVoices.
            for (auto& v : self->pending) addVoice(self->playing, std::move(v));
            self->pending.clear();
        }
        // For stereo, 4096 bytes are 1024 floats, or 512 frames.
        const int frames = bytes / static_cast<int>(sizeof(float)) / self->channels;
        mixVoices(self->playing, reinterpret_cast<float*>(stream), frames, self->channels,
                  self->rate);
    }
};

namespace {
#if defined(__linux__) && !defined(__ANDROID__)
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own lines to stderr for every device it can't find (eight on a machine
// without a sound card); the game says it once, in its own words. SDL loads the same library,
// so the handler set here is the one it meets. The library stays loaded with the handler.
void silenceAlsa() {
    // A function's static is initialised once, so reopening the device doesn't load the library
    // again.
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!lib) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
            set(&quietAlsa);
        return true;
    }();
    (void)done;
}
#else
void silenceAlsa() {}
#endif
}  // namespace

SdlAudio::SdlAudio() : impl_(std::make_unique<Impl>()) {}
SdlAudio::~SdlAudio() {
    close();
}

bool SdlAudio::open() {
    auto& im = *impl_;
    if (im.device) return true;
    silenceAlsa();
    // Remembers whether the subsystem was started here, so that close doesn't shut down audio
    // someone else started.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        im.ownsSubsystem = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // ~12 ms: a tap's sound must follow the tap
    want.callback = &Impl::callback;
    want.userdata = &im;
    // Rate and channels may differ from the request, but the format may not: SDL converts if it
    // must, and the callback can treat the stream as floats.
    im.device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!im.device) {
        if (im.ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        im.ownsSubsystem = false;
        return false;
    }
    // SDL opens devices paused, so the callback can't run before these two are set.
    im.rate = have.freq;
    im.channels = std::max<int>(1, have.channels);
    SDL_PauseAudioDevice(im.device, 0);
    return true;
}

void SdlAudio::close() {
    auto& im = *impl_;
    if (im.device) SDL_CloseAudioDevice(im.device);  // waits for the callback to finish
    im.device = 0;
    im.pending.clear();
    im.playing.clear();
    if (im.ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    im.ownsSubsystem = false;
}

bool SdlAudio::isOpen() const {
    return impl_->device != 0;
}
void SdlAudio::setPaused(bool paused) {
    // While paused the callback isn't called for, so voices keep their positions and carry on
    // afterwards.
    if (impl_->device) SDL_PauseAudioDevice(impl_->device, paused ? 1 : 0);
}
int SdlAudio::deviceRate() const {
    return impl_->rate;
}
int SdlAudio::deviceChannels() const {
    return impl_->channels;
}

void SdlAudio::play(const ClipRef& clip, float volume) {
    // Comes before enqueue's device check, so a clip is recorded even when no device is open.
    record(clip);
    enqueue(clip, volume);
}

void SdlAudio::enqueue(const ClipRef& clip, float volume) {
    if (!impl_->device || !clip) return;
    std::lock_guard<std::mutex> g(impl_->lock);
    addVoice(impl_->pending, Voice{clip, std::clamp(volume, 0.0f, 1.0f), 0.0});
}

}  // namespace engine::platform
