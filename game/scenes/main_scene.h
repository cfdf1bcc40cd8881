// The scenes of the game, built in code, and the start-play sequence that begins a game.
#pragma once

namespace engine {
class Engine;
}

// Registers every scene with the engine, in build order.
void registerScenes(engine::Engine& engine);

// Builds "Scene1": the board's objects and templates, the camera rig, the play screen.
void buildMainScene();

// Selects the mode and runs the start-play sequence as the Play button does: enables the four
// game components on "Script" and swaps the main menu for the play screen.
void startPlay(bool colourMode);

// The start-play sequence itself: enables the game components and swaps the screens; the colour
// sequence also recolours the slots.
void startPlaySequence(bool colourSequence);
