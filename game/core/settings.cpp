/*
 * Reads and writes the player's settings straight through the engine's preference store, so a
 * getter sees a change at once. Volumes are clamped both when read and when written, switches are
 * kept as 0 or 1, and the store helpers save at once. Sound volume, full screen and vsync also act
 * on the engine or its window, and applyStored repeats that for the stored values at start.
 */
#include "game/core/settings.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/store.h"

namespace settings {

namespace {
// A damaged or hand-edited store must not turn the sound into noise or NaN.
float volumeOf(const char* key) {
    auto& p = engine::prefs();
    if (!p.hasKey(key)) return 1.0f;
    const float v = p.getFloat(key, 1.0f);
    // The finite test is needed because clamp lets NaN through. So 1.7 reads as 1, -0.2 as 0 and
    // NaN as 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}
void store(const char* key, float v) {
    auto& p = engine::prefs();
    p.setFloat(key, std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f);
    p.save();
}
void store(const char* key, bool on) {
    auto& p = engine::prefs();
    p.setInt(key, on ? 1 : 0);
    p.save();
}
engine::WindowSettings& window() {
    return engine::Engine::current().windowSettings();
}
}  // namespace

float soundVolume() {
    return volumeOf(kSoundVolume);
}
void setSoundVolume(float v) {
    store(kSoundVolume, v);
    // Reads the value back instead of passing v, so the listener gets the clamped one.
    engine::setListenerVolume(soundVolume());
}

float effectsVolume() {
    return volumeOf(kEffectsVolume);
}
void setEffectsVolume(float v) {
    store(kEffectsVolume, v);
}

bool fullScreen() {
    return engine::prefs().getInt(kFullScreen) == 1;
}
void setFullScreen(bool on) {
    // The window reports back through its listener, which stores what it managed to do.
    window().setFullscreen(on);
    // Covers a change the listener did not store: what is kept is the window's real state, not the
    // requested one.
    if (window().fullscreen() != fullScreen()) store(kFullScreen, window().fullscreen());
}

bool vsync() {
    return engine::prefs().getInt(kVsync, 1) != 0;
}
void setVsync(bool on) {
    window().setVsync(on);
    store(kVsync, on);
}

namespace {
bool flag(const char* key, bool byDefault) {
    return engine::prefs().getInt(key, byDefault ? 1 : 0) != 0;
}
}  // namespace

bool landingPreview() {
    return flag(kLandingPreview, true);
}
void setLandingPreview(bool on) {
    store(kLandingPreview, on);
}
bool fitMap() {
    return flag(kFitMap, true);
}
void setFitMap(bool on) {
    store(kFitMap, on);
}
bool colourHelp() {
    return flag(kColourHelp, false);
}
void setColourHelp(bool on) {
    store(kColourHelp, on);
}
bool colourHelpOffered() {
    return flag(kColourHelpOffered, false);
}
void setColourHelpOffered() {
    store(kColourHelpOffered, true);
}
bool reducedMotion() {
    return flag(kReducedMotion, false);
}
void setReducedMotion(bool on) {
    store(kReducedMotion, on);
}
bool leftHanded() {
    return flag(kLeftHanded, false);
}
void setLeftHanded(bool on) {
    store(kLeftHanded, on);
}
int textSize() {
    const int v = engine::prefs().getInt(kTextSize, 100);
    return v == 125 || v == 150 ? v : 100;
}
void setTextSize(int percent) {
    auto& p = engine::prefs();
    p.setInt(kTextSize, percent == 125 || percent == 150 ? percent : 100);
    p.save();
}
int nextTextSize(int percent) {
    // A size other than these three also leads to 100.
    return percent == 100 ? 125 : percent == 125 ? 150 : 100;
}

void applyStored() {
    engine::setListenerVolume(soundVolume());
    engine::WindowSettings& w = window();
    // Detached while the stored state is applied, so a window that cannot go full screen does not
    // overwrite the player's choice.
    w.onFullscreenChanged = nullptr;
    w.setVsync(vsync());
    w.setFullscreen(fullScreen());
    w.onFullscreenChanged = [](bool on) {
        if (on != fullScreen()) store(kFullScreen, on);
    };
}

}  // namespace settings
