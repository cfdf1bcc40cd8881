// The analytics bridge: a one-event mailbox consumed once per frame, and the play-time
// milestones of the running game (saved with it).
#pragma once

#include <string>
#include <vector>

#include "engine/class_wide.h"
#include "engine/object.h"

class AnalyticsEventControl : public engine::Behaviour<AnalyticsEventControl> {
  public:
    static inline engine::ClassWide<bool> logEvent{false};
    static inline engine::ClassWide<std::string> eventName{std::string()};
    static inline engine::ClassWide<float> sessionTime{0.0f};
    static inline engine::ClassWide<int> logSessionControl{0};
    // Every event consumed so far, oldest first; the script dump and tests read and clear it.
    static inline engine::ClassWide<std::vector<std::string>> consumed{};

    // Raise an event: the later of two raised in one frame replaces the earlier.
    static void Raise(const std::string& name) {
        eventName = name;
        logEvent = true;
    }
    void LogEvent(const std::string& /*eventNameText*/) {}

    void update() override;
};
