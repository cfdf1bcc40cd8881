/*
 * Turns model events into analytics names and steps the session's play-time milestones. awake
 * subscribes to the events; nameOf picks a name, and an empty one means nothing is logged.
 */
#include "game/meta/analytics_event_control.h"

#include "game/core/game_state.h"

void AnalyticsEventControl::Raise(const std::string& name) {
    game::raiseAnalytics(name);
}

std::string AnalyticsEventControl::nameOf(const model::Event& e, bool colourMode) {
    using T = model::EventType;
    switch (e.type) {
        case T::TutorialStarted:
            return "tutorial_start";
        case T::ScoreMark:
        case T::Analytics:
            return std::string(e.name);
        case T::LevelUp:
            // Sizes 4 and 5 have names; any other value gives an empty name, which the listener
            // drops.
            return e.value == 4 ? "cube_levelup_1" : e.value == 5 ? "cube_levelup_2" : "";
        case T::GameOver:
            // The developer key ends a game without a report.
            if (e.extra == 1) return "";
            return colourMode ? "level_gameoverRubik" : "level_gameover";
        default:
            return "";
    }
}

void AnalyticsEventControl::awake() {
    game::listen(*this, [this](const model::Event& e) {
        // The mode is read as the event arrives, so nameOf follows the game being played.
        const std::string name = nameOf(e, game::session().colour());
        if (!name.empty()) LogEvent(name);
    });
}

void AnalyticsEventControl::update() {
    // One milestone step a frame; the 600 s mark is meant to count twice.
    model::Session& s = game::session();
    // A session that arrives with 700 s and mark 0 goes to 1, 2 and 3 over three frames, then
    // waits for 1200 s.
    const float t = s.sessionTime;
    int& m = s.logSessionControl;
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
}
