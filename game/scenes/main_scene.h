// The scenes of the game, built in code, and the start-play sequence that begins a game.
#pragma once

#include "game/scenes/comfort.h"
#include "game/scenes/play_start.h"

namespace engine {
class Engine;
}

// Registers every scene with the engine, in build order.
// The splash's colour, 0xRRGGBB: the window opens in it, and the first frame is drawn on it
// before the backdrop comes in; it is the backdrop's mean, so the change is a soft one.
inline constexpr int kSplashColor = 0x1A2750;
// The sprite the splash draws behind everything.
inline constexpr const char* kSplashBackdrop = "splash_bg";

void registerScenes(engine::Engine& engine);

// The first scene: the title, then "Scene1" after its wait.
void buildSplashScene();

// Builds "Scene1": the board's objects and templates, the camera rig, the play screen.
void buildMainScene();
