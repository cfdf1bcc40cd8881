// Frame time as data: the frame loop writes it once per frame, everything else reads it.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct Time {
    float deltaTime = 0.0f;          // scaled seconds since the previous frame
    float unscaledDeltaTime = 0.0f;  // real seconds since the previous frame
    double time = 0.0;               // game seconds since the scene set started (scaled)
    double realtimeSinceStartup = 0.0;
    float timeScale = 1.0f;
    int64_t frameCount = 0;
    int targetFrameRate = -1;  // -1: as fast as the display allows
};

// The one clock of the running game. Reset by the engine when it starts.
Time& time();

// The calendar: seconds since the epoch. The real clock unless a run fixes where it starts (a
// run on the fixed frame time does, so that it replays the same); then it follows game time.
int64_t wallClock();
void fixWallClockStart(int64_t secondsSinceEpoch);
// The day of wallClock() in local time, "YYYY-MM-DD".
std::string today();

// CPU time the calling thread has used, in ms: what a frame costs, without the waits.
double threadCpuMs();

}  // namespace engine
