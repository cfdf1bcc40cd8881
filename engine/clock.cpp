/*
 * Answers clock readings from the real clocks, or from the engine's frame time plus shifts set by
 * a script. Scripted readings stand still between frames unless set() or advance() changes a
 * shift.
 */
#include "engine/clock.h"

#include <chrono>
#include <cmath>

#include "engine/time.h"

namespace engine {

namespace {
const auto g_processStart = std::chrono::steady_clock::now();
}

int64_t SystemClock::calendar() const {
    return wallClock();
}

double SystemClock::steady() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_processStart).count();
}

ScriptedClock::ScriptedClock() : ScriptedClock(wallClock()) {}

ScriptedClock::ScriptedClock(int64_t calendarStart)
    : start_(calendarStart), startSteady_(time().realtimeSinceStartup) {}

double ScriptedClock::elapsed() const {
    return time().realtimeSinceStartup - startSteady_;
}

int64_t ScriptedClock::calendar() const {
    return start_ + static_cast<int64_t>(std::floor(elapsed())) + calendarShift_;
}

double ScriptedClock::steady() const {
    return elapsed() + steadyShift_;
}

void ScriptedClock::set(int64_t calendarSeconds) {
    // Taking the old shift off leaves the unshifted reading: start 1000, 5 s elapsed and target
    // 2000 give a shift of 995.
    calendarShift_ = calendarSeconds - (calendar() - calendarShift_);
}

void ScriptedClock::advance(int64_t seconds) {
    calendarShift_ += seconds;
    if (seconds > 0) steadyShift_ += static_cast<double>(seconds);
}

}  // namespace engine
