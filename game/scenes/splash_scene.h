// "Splash": the title on its backdrop while the menu's pictures and sounds are made.
#pragma once

// The splash's colour, 0xRRGGBB: the window opens in it, and the first frame is drawn on it
// before the backdrop comes in; it is the backdrop's mean, so the change is a soft one.
inline constexpr int kSplashColor = 0x1A2750;
// The sprite the splash draws behind everything.
inline constexpr const char* kSplashBackdrop = "splash_bg";

// The first scene: the title, then "Scene1" after its wait.
void buildSplashScene();
