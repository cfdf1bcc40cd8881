// The game's sound effects, synthesised at start-up: short tones, pops and chimes.
#pragma once

#include <string>

#include "engine/audio.h"

namespace sounds {
engine::ClipRef spawn();
engine::ClipRef place();
engine::ClipRef throwAway();
engine::ClipRef lineCleared();
engine::ClipRef cup(int variant);

// The moments that have a sound of their own.
enum class Cue {
    Button,
    Clear1,  // a pass of one line
    Clear2,
    Clear3,  // three lines or more
    Growth,
    GameOver,
    NewBest,
    Hammer,
    Change,
    Double,
    VideoReward,
    DiceLand,
    PrizeHammer,
    PrizeChange,
    PrizeDouble,
    PrizeTheme,
    PrizeAll,
    PrizeNothing,
    Count
};
engine::ClipRef cue(Cue c);
// The cue of a pass that clears this many lines at once (none for none).
engine::ClipRef clear(int lines);
// A power-up spent: 0 the hammer, 1 the change, 2 the double.
Cue powerup(int kind);
// A die's prize, by its stored name.
Cue prize(const std::string& name);

// Plays a cue as every sound of the game plays: on the main camera (which the sound switch
// silences) at the effects volume. Nothing without a main camera.
void play(Cue c);
void play(const engine::ClipRef& clip);

// Synthesises them all on a worker thread, ahead of the scene that needs them.
void prepare();
}  // namespace sounds
