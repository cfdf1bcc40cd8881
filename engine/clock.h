// The device's clocks, for anything that waits across launches: the calendar a player can set,
// and a steady count that nothing moves but time. A scripted clock lets tests move both.
#pragma once

#include <cstdint>

namespace engine {

// The calendar times this game believes: from 2000-01-01 to 2200-01-01 (UTC). A stored time
// outside them is damage, and a device's calendar outside them a clock that has lost its date.
constexpr int64_t kEarliestTime = 946684800;
constexpr int64_t kLatestTime = 7258118400;
constexpr bool believableTime(int64_t t) {
    return t >= kEarliestTime && t <= kLatestTime;
}
// a + b held at the ends of int64_t, where it would wrap.
int64_t saturatingAdd(int64_t a, int64_t b);
// Whole seconds of s (rounded down), held within int64_t; NaN counts as 0.
int64_t wholeSeconds(double s);

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the epoch, as the device says; may jump either way.
    virtual int64_t calendar() const = 0;
    // Seconds since this process started; never goes back and ignores the calendar.
    virtual double steady() const = 0;
};

// The real clocks (on a fixed frame time the calendar follows game time, see wallClock()).
class SystemClock final : public Clock {
  public:
    int64_t calendar() const override;
    double steady() const override;
};

// Game time plus what a script says: set() moves the calendar alone, as a player changing the
// device's date would; advance() with a positive count is time passing, and moves both.
class ScriptedClock final : public Clock {
  public:
    ScriptedClock();  // starts at wallClock() and runs with the frames' real time
    explicit ScriptedClock(int64_t calendarStart);
    int64_t calendar() const override;
    double steady() const override;
    void set(int64_t calendarSeconds);
    void advance(int64_t seconds);

  private:
    double elapsed() const;
    int64_t start_ = 0;
    double startSteady_ = 0.0;
    int64_t calendarShift_ = 0;
    double steadyShift_ = 0.0;
};

}  // namespace engine
