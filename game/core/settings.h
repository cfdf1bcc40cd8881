// The player's settings: sound, effects, the window. Stored beside the saved game; a setting
// the player never touched is not written, so it keeps following the default.
#pragma once

#include <string>

namespace settings {

// All sound, as the listener hears it; 1 when never set.
float soundVolume();
void setSoundVolume(float v);
// The game's sound effects, on top of the sound volume; 1 when never set.
float effectsVolume();
void setEffectsVolume(float v);
// The music, on top of the sound volume; 1 when never set (0 turns it off).
float musicVolume();
void setMusicVolume(float v);
bool fullScreen();
void setFullScreen(bool on);
bool vsync();  // on when never set
void setVsync(bool on);

// Where a dragged piece would land, and the lines it would clear; on when never set.
bool landingPreview();
void setLandingPreview(bool on);
// Beside each slot, the faces its shape still fits; on when never set.
bool fitMap();
void setFitMap(bool on);
// A symbol with each of the six colours, and a palette told apart by every colour vision.
bool colourHelp();
void setColourHelp(bool on);
// The question about colour help is asked once, at the first colour game.
bool colourHelpOffered();
void setColourHelpOffered();
// No camera glide, no flying cups, no pulses.
bool reducedMotion();
void setReducedMotion(bool on);
// A buzz when a piece lands or a line clears, where the device has one; never with reduced
// motion.
bool haptics();
void setHaptics(bool on);
// The slots and the top bar mirrored for the left hand.
bool leftHanded();
void setLeftHanded(bool on);
// Text at 100, 125 or 150 per cent; anything else stored reads as 100.
int textSize();
void setTextSize(int percent);
// The next text size after this one, round from 150 back to 100.
int nextTextSize(int percent);
// The language the player chose in the settings ("" for the system's), and what a run was
// given instead: a run with --lang, or a headless or scripted one, keeps its language whatever
// is stored until the player picks another.
std::string chosenLanguage();
void setChosenLanguage(const std::string& code);
void setLanguageFixedByRun(bool fixed);
// The stored choice in effect, unless the run fixed its own.
void applyLanguage();
// The choice after this one: the system's, English, then each catalog, round again.
std::string nextLanguage(const std::string& code);
// What the LANGUAGE row shows for a choice.
std::string languageName(const std::string& code);

// At start: the stored volumes and window switches take effect, and F11 is remembered from
// then on.
void applyStored();

}  // namespace settings
