#include "game/meta/analytics_event_control.h"

void AnalyticsEventControl::update() {
    // One milestone step a frame; the 600 s mark is meant to count twice.
    const float t = sessionTime;
    int& m = logSessionControl.get();
    if (t >= 300 && m == 0)
        m = 1;
    else if (t >= 600 && m == 1)
        m = 2;
    else if (t >= 600 && m == 2)
        m = 3;
    else if (t >= 1200 && m == 3)
        m = 4;
    else if (t >= 3600 && m == 4)
        m = 5;
    else if (t >= 10800 && m == 5)
        m = 6;
    else if (t >= 18000 && m == 6)
        m = 7;

    if (logEvent) {
        logEvent = false;
        consumed->push_back(eventName);
    }
}
