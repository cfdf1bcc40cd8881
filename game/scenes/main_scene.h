// The scenes of the game, built in code, and the start-play sequence that begins a game.
#pragma once

#include "game/scenes/comfort.h"
#include "game/scenes/play_start.h"

namespace engine {
class Engine;
}

// Registers every scene with the engine, in build order.
void registerScenes(engine::Engine& engine);

// Builds "Scene1": the board's objects and templates, the camera rig, the play screen.
void buildMainScene();
