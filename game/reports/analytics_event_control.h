// The analytics bridge: turns the game's events into analytics event names, none lost, hands
// them to the local sink, and counts the play-time milestones of the running game (saved with
// it).
#pragma once

#include <string>
#include <vector>

#include "engine/class_wide.h"
#include "engine/object.h"
#include "game/core/game_state.h"
#include "game/model/events.h"

class AnalyticsEventControl : public engine::Behaviour<AnalyticsEventControl> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    // Every event delivered so far, oldest first; the script dump and tests read and clear it.
    static inline engine::ClassWide<std::vector<std::string>> consumed{};

    // Raises an event by name; it is delivered with the others, in order.
    static void Raise(const std::string& name);
    // The analytics name of a game event, or "" when it has none.
    static std::string nameOf(const model::Event& e, bool colourMode);
    void LogEvent(const std::string& eventNameText);

    void awake() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

  private:
    double lastFlush_ = 0;
};
