/*
 * Reads and writes the player's settings through the profile, saving the store with each stored
 * change. Setters for the sound volume, vsync, full screen and language also put the value into
 * effect; the others only store it, to be read when needed. applyStored belongs at start: it
 * applies the stored values and installs the listener that stores later full screen changes.
 */
#include "game/core/settings.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "game/core/profile_store.h"

namespace settings {

namespace {
using model::ProfileKey;
// The profile's table clamps a damaged or hand-edited volume, so that it never turns the sound
// into noise or NaN.
float volumeOf(ProfileKey key) {
    return game::profile().getFloat(key);
}
void store(ProfileKey key, float v) {
    game::setProfile(key, v);
    game::flushStore();
}
// Switches are stored as the integers 1 and 0, which flag() reads back. Pass a real bool: an int
// argument would fit this overload and the float one equally well and not compile.
void store(ProfileKey key, bool on) {
    game::setProfile(key, on ? 1 : 0);
    game::flushStore();
}
int stored(ProfileKey key) {
    return game::profile().getInt(key);
}
bool flag(ProfileKey key) {
    return stored(key) != 0;
}
engine::WindowSettings& window() {
    return engine::Engine::current().windowSettings();
}
}  // namespace

float soundVolume() {
    return volumeOf(ProfileKey::SoundVolume);
}
void setSoundVolume(float v) {
    store(ProfileKey::SoundVolume, v);
    // The volume is read back from the profile, so the listener gets the value as the profile
    // holds it and not the raw argument.
    engine::setListenerVolume(soundVolume());
}

float effectsVolume() {
    return volumeOf(ProfileKey::EffectsVolume);
}
void setEffectsVolume(float v) {
    store(ProfileKey::EffectsVolume, v);
}

float musicVolume() {
    return volumeOf(ProfileKey::MusicVolume);
}
void setMusicVolume(float v) {
    store(ProfileKey::MusicVolume, v);
}

bool fullScreen() {
    // Only exactly 1 counts as full screen, whereas flag() takes any value but 0 as on.
    return stored(ProfileKey::FullScreen) == 1;
}
void setFullScreen(bool on) {
    // The window reports back through its listener, which stores what it managed to do.
    window().setFullscreen(on);
    // Stores what the window actually did, which may differ from what was asked. If the listener
    // has already stored it, the two agree and a second save is avoided.
    if (window().fullscreen() != fullScreen()) store(ProfileKey::FullScreen, window().fullscreen());
}

bool vsync() {
    return flag(ProfileKey::Vsync);
}
void setVsync(bool on) {
    window().setVsync(on);
    store(ProfileKey::Vsync, on);
}

bool landingPreview() {
    return flag(ProfileKey::LandingPreview);
}
void setLandingPreview(bool on) {
    store(ProfileKey::LandingPreview, on);
}
bool fitMap() {
    return flag(ProfileKey::FitMap);
}
void setFitMap(bool on) {
    store(ProfileKey::FitMap, on);
}
bool colourHelp() {
    return flag(ProfileKey::ColourHelp);
}
void setColourHelp(bool on) {
    store(ProfileKey::ColourHelp, on);
}
bool colourHelpOffered() {
    return flag(ProfileKey::ColourHelpOffered);
}
void setColourHelpOffered() {
    store(ProfileKey::ColourHelpOffered, true);
}
bool reducedMotion() {
    return flag(ProfileKey::ReducedMotion);
}
void setReducedMotion(bool on) {
    store(ProfileKey::ReducedMotion, on);
}
bool haptics() {
    return flag(ProfileKey::Haptics);
}
void setHaptics(bool on) {
    store(ProfileKey::Haptics, on);
}
bool leftHanded() {
    return flag(ProfileKey::LeftHanded);
}
void setLeftHanded(bool on) {
    store(ProfileKey::LeftHanded, on);
}
int textSize() {
    return stored(ProfileKey::TextSize);
}
void setTextSize(int percent) {
    game::setProfile(ProfileKey::TextSize, percent);
    game::flushStore();
}
int nextTextSize(int percent) {
    // Any other size, such as 110, also leads to 100 and so rejoins the round.
    return percent == 100 ? 125 : percent == 125 ? 150 : 100;
}

namespace {
// What this run speaks when the store says nothing: the system's, or the run's own.
bool languageFixed = false;
}  // namespace

std::string chosenLanguage() {
    return game::profile().getString(ProfileKey::Language);
}
void setChosenLanguage(const std::string& code) {
    game::setProfile(ProfileKey::Language, code);
    game::flushStore();
    // Must be cleared before applyLanguage, which returns at once while the run's language is
    // fixed.
    languageFixed = false;
    applyLanguage();
}
void setLanguageFixedByRun(bool fixed) {
    languageFixed = fixed;
}
void applyLanguage() {
    if (languageFixed) return;
    const std::string code = chosenLanguage();
    namespace i18n = engine::i18n;
    // With no choice stored, the system's languages are matched anew at each call, so the match
    // itself is never stored.
    i18n::setLanguage(code.empty() ? i18n::bestMatch(i18n::systemLanguages()) : code);
}
// With catalogs de and fr the round is "", en, de, fr and back to "". Without catalogs, en leads
// straight back to "", as does a code that no catalog has.
std::string nextLanguage(const std::string& code) {
    const auto& all = engine::i18n::builtInCatalogs();
    if (code.empty()) return "en";
    if (code == "en") return all.empty() ? std::string() : all.front().code;
    for (size_t k = 0; k < all.size(); ++k)
        if (code == all[k].code) return k + 1 < all.size() ? all[k + 1].code : std::string();
    return {};
}
// Only the system choice is translated here. A code without a catalog is shown as it stands, so an
// unknown stored choice can still be seen.
std::string languageName(const std::string& code) {
    if (code.empty()) return engine::i18n::tr(N_("SYSTEM"));
    if (code == "en") return "English";
    for (const auto& b : engine::i18n::builtInCatalogs())
        if (code == b.code) return b.name;
    return code;
}

void applyStored() {
    engine::setListenerVolume(soundVolume());
    engine::WindowSettings& w = window();
    // The listener is taken off while the stored state is applied; otherwise a window that could
    // not go full screen would overwrite the player's choice at start.
    w.onFullscreenChanged = nullptr;
    w.setVsync(vsync());
    w.setFullscreen(fullScreen());
    w.onFullscreenChanged = [](bool on) {
        // Storing only a difference spares a save, and leaves a setting the player never touched
        // unwritten.
        if (on != fullScreen()) store(ProfileKey::FullScreen, on);
    };
}

}  // namespace settings
