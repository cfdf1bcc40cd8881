/*
 * Holds the frame clock and derives the calendar from it: wall time is the system clock until a
 * start is fixed, then that start plus elapsed game time, and the date string follows whichever
 * applies.
 */
#include "engine/time.h"

#include <ctime>

namespace engine {
Time& time() {
    static Time t;
    return t;
}
namespace {
bool g_wallFixed = false;
int64_t g_wallStart = 0;
}  // namespace

int64_t wallClock() {
    if (!g_wallFixed) return static_cast<int64_t>(std::time(nullptr));
    // Fractions are dropped: a start of 1000 plus 2.9 game seconds reads 1002.
    return g_wallStart + static_cast<int64_t>(time().time);
}
void fixWallClockStart(int64_t secondsSinceEpoch) {
    g_wallFixed = true;
    g_wallStart = secondsSinceEpoch;
}
std::string today() {
    const std::time_t t = static_cast<std::time_t>(wallClock());
    std::tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace engine
