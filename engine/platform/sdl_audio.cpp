#include "engine/platform/sdl_audio.h"

#include <SDL2/SDL.h>
#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/mixer.h"

namespace engine::platform {

struct SdlAudio::Impl {
    SDL_AudioDeviceID device = 0;
    int rate = 44100;
    int channels = 1;
    bool ownsSubsystem = false;
    // The main thread holds it only to start a sound or set the music; a mix of one callback
    // takes well under a millisecond.
    std::mutex lock;
    std::unique_ptr<Mixer> mixer;

    static void callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<Impl*>(user);
        const int frames = bytes / static_cast<int>(sizeof(float)) / self->channels;
        std::lock_guard<std::mutex> g(self->lock);
        if (self->mixer)
            self->mixer->render(reinterpret_cast<float*>(stream), frames, self->channels);
        else
            std::fill_n(reinterpret_cast<float*>(stream), frames * self->channels, 0.0f);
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
    im.device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!im.device) {
        if (im.ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        im.ownsSubsystem = false;
        return false;
    }
    {
        std::lock_guard<std::mutex> g(im.lock);
        im.rate = have.freq;
        im.channels = std::max<int>(1, have.channels);
        im.mixer = std::make_unique<Mixer>(im.rate);
        im.mixer->setMusic(music(), 2.0f);
        im.mixer->setMusicGain(musicGain());
    }
    SDL_PauseAudioDevice(im.device, 0);
    return true;
}

void SdlAudio::close() {
    auto& im = *impl_;
    if (im.device) SDL_CloseAudioDevice(im.device);  // waits for the callback to finish
    im.device = 0;
    im.mixer.reset();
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
    if (impl_->mixer) impl_->mixer->play(clip, std::clamp(volume, 0.0f, 1.0f));
}

void SdlAudio::setMusic(const MusicRef& track, float fadeSeconds) {
    AudioBackend::setMusic(track, fadeSeconds);
    std::lock_guard<std::mutex> g(impl_->lock);
    if (impl_->mixer) impl_->mixer->setMusic(track, fadeSeconds);
}

void SdlAudio::setMusicGain(float gain) {
    AudioBackend::setMusicGain(gain);
    std::lock_guard<std::mutex> g(impl_->lock);
    if (impl_->mixer) impl_->mixer->setMusicGain(gain);
}

}  // namespace engine::platform
