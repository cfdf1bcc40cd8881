/*
 * Supplies the real clocks and a scripted pair that runs on game time, with arithmetic that stops
 * at the ends of int64_t. The scripted times are elapsed time plus stored shifts, so moving a
 * clock changes only a shift and it runs on from there.
 */
#include "engine/clock.h"

#include <chrono>
#include <cmath>
#include <limits>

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

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t wholeSeconds(double s) {
    // 2^63 is exact as a double; anything from it up would not convert.
    constexpr double kTop = 9223372036854775808.0;
    if (std::isnan(s)) return 0;
    // Rounds down where a cast would cut toward zero: -0.5 gives -1.
    const double f = std::floor(s);
    if (f >= kTop) return std::numeric_limits<int64_t>::max();
    if (f < -kTop) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(f);
}

ScriptedClock::ScriptedClock() : ScriptedClock(wallClock()) {}

ScriptedClock::ScriptedClock(int64_t calendarStart)
    : start_(calendarStart), startSteady_(time().realtimeSinceStartup) {}

double ScriptedClock::elapsed() const {
    return time().realtimeSinceStartup - startSteady_;
}

int64_t ScriptedClock::calendar() const {
    return saturatingAdd(saturatingAdd(start_, wholeSeconds(elapsed())), calendarShift_);
}

double ScriptedClock::steady() const {
    return elapsed() + steadyShift_;
}

void ScriptedClock::set(int64_t calendarSeconds) {
    // Only the difference is stored: with start_ 1000 and 30.7 s elapsed, set(5000) keeps a shift
    // of 3970.
    const int64_t unshifted = saturatingAdd(start_, wholeSeconds(elapsed()));
    if (__builtin_sub_overflow(calendarSeconds, unshifted, &calendarShift_))
        calendarShift_ = calendarSeconds > unshifted ? std::numeric_limits<int64_t>::max()
                                                     : std::numeric_limits<int64_t>::min();
}

void ScriptedClock::advance(int64_t seconds) {
    calendarShift_ = saturatingAdd(calendarShift_, seconds);
    // A negative count leaves the steady clock alone, since it must not go back.
    if (seconds > 0) steadyShift_ += static_cast<double>(seconds);
}

}  // namespace engine
