// The player's settings: sound, effects, the window. Stored beside the saved game; a setting
// the player never touched is not written, so it keeps following the default.
#pragma once

namespace settings {

// Stored keys (float 0..1, int 0/1).
inline constexpr const char* kSoundVolume = "soundVolume";
inline constexpr const char* kEffectsVolume = "effectsVolume";
inline constexpr const char* kFullScreen = "fullScreen";
inline constexpr const char* kVsync = "vsync";

// All sound, as the listener hears it; 1 when never set.
float soundVolume();
void setSoundVolume(float v);
// The game's sound effects, on top of the sound volume; 1 when never set.
float effectsVolume();
void setEffectsVolume(float v);
bool fullScreen();
void setFullScreen(bool on);
bool vsync();  // on when never set
void setVsync(bool on);

// At start: the stored volumes and window switches take effect, and F11 is remembered from
// then on.
void applyStored();

}  // namespace settings
