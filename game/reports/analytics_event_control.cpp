#include "game/reports/analytics_event_control.h"

#include "engine/class_wide.h"
#include "engine/log.h"
#include "engine/time.h"
#include "game/core/game_state.h"
#include "game/reports/analytics_sink.h"

void AnalyticsEventControl::Raise(const std::string& name) {
    // Only the game's own names reach the log: a typo shows here, not in the data.
    if (!analytics::isKnownEvent(name) || name == "AppOpened") {
        engine::log("UNKNOWN ANALYTICS EVENT " + name);
        return;
    }
    game::raiseAnalytics(name);
}

void AnalyticsEventControl::LogEvent(const std::string& eventNameText) {
    consumed->push_back(eventNameText);
    analytics::record(eventNameText, ctx->session.colour() ? "colour" : "normal");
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
    // Once a process, however often the scene is made.
    static engine::ClassWide<bool> opened{false};
    if (!opened) {
        opened = true;
        analytics::record("AppOpened", ctx->session.colour() ? "colour" : "normal");
    }
    lastFlush_ = engine::time().realtimeSinceStartup;
    game::listen(*this, [this](const model::Event& e) {
        const std::string name = nameOf(e, ctx->session.colour());
        if (!name.empty()) LogEvent(name);
    });
}

void AnalyticsEventControl::onApplicationPause(bool paused) {
    if (!paused) return;
    game::deliverEvents();
    analytics::flush(true);
}

void AnalyticsEventControl::onApplicationQuit() {
    // The last event of a run: delivered and on disk before the process ends.
    Raise("application_quit");
    game::deliverEvents();
    analytics::flush(true);
}

void AnalyticsEventControl::update() {
    const double now = engine::time().realtimeSinceStartup;
    if (now - lastFlush_ >= analytics::kFlushEvery) {
        lastFlush_ = now;
        analytics::flush(false);
    }
    // One milestone step a frame; the 600 s mark is meant to count twice.
    model::passPlayTimeMark(ctx->session);
}
