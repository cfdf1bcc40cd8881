// The game's music, made by the synth as it plays: a calm loop for the menus and one for play.
// Each is an endless walk through short phrases (a chord progression, a melody figure, a bass
// pattern) that its own generator, seeded from the run's seed, recombines bar by bar, so that
// no minute sounds like the one before and a seeded run sounds the same every time.
#pragma once

#include <cstdint>

#include "engine/audio.h"

namespace music {

enum class Mood { Menu, Play };

// A new track of the mood, from this seed.
engine::MusicRef make(Mood mood, uint64_t seed);
// The run's track of the mood (made at its first call, from the run's seed).
engine::MusicRef track(Mood mood);

// What the music's level is now: the sound switch, the sound volume and the music volume.
float level();
// Plays the mood's track (crossfading from what played) at the level the settings give.
// Cheap enough to be called every frame.
void show(Mood mood);
// Fades the music out (the splash, a screen without music).
void silence();

}  // namespace music
