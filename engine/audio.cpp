/*
 * Plays one-shots through the current engine's audio backend, scaled by one process-wide listener
 * volume.
 */
#include "engine/audio.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine {

namespace {
float g_listenerVolume = 1.0f;
}

float listenerVolume() {
    return g_listenerVolume;
}
void setListenerVolume(float v) {
    g_listenerVolume = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::playOneShot(const ClipRef& clip, float volumeScale) {
    if (!clip || mute) return;
    // Clamped before the listener's factor: volume 0.8 at scale 2 gives 1, then 0.5 under a
    // listener at 0.5.
    Engine::current().audio().play(clip,
                                   std::clamp(volume * volumeScale, 0.0f, 1.0f) * g_listenerVolume);
}

}  // namespace engine
