// The game's sound effects, synthesised at start-up: short tones, pops and chimes.
#pragma once

#include "engine/audio.h"

namespace sounds {
engine::ClipRef spawn();
engine::ClipRef place();
engine::ClipRef throwAway();
engine::ClipRef lineCleared();
engine::ClipRef cup(int variant);
// Synthesises them all on a worker thread, ahead of the scene that needs them.
void prepare();
}  // namespace sounds
