// The event queue between the rules and whoever shows, saves or reports the game.
#include "game/model/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace model {
namespace {

TEST(EventQueue, DrainDeliversEveryEventOldestFirstThenIsEmpty) {
    EventQueue q;
    EXPECT_TRUE(q.empty());
    q.push({EventType::Placed, 3});
    q.push({EventType::LineCleared, 4, 4});
    q.push({EventType::ScoreMark, 0, 0, "score_500"});
    EXPECT_FALSE(q.empty());

    std::vector<std::string> seen;
    q.drain([&](const Event& e) {
        // Pushed while draining: a cleared line leads to a level-up and that to a save.
        if (e.type == EventType::LineCleared) q.push({EventType::LevelUp, 5});
        if (e.type == EventType::LevelUp) {
            // Enough pushes to move the queue's storage while this event is in hand.
            for (int i = 0; i < 64; ++i) q.push({EventType::Analytics, i, 0, "mark"});
            q.push({EventType::Saved});
        }
        // Read only after the pushes: the event handed over must outlive them.
        seen.push_back(std::to_string(static_cast<int>(e.type)) + ":" + std::to_string(e.value) +
                       ":" + std::to_string(e.extra) + ":" + std::string(e.name));
    });
    ASSERT_EQ(seen.size(), 3u + 1u + 64u + 1u);
    const auto at = [](EventType t, int v, int x, const std::string& n) {
        return std::to_string(static_cast<int>(t)) + ":" + std::to_string(v) + ":" +
               std::to_string(x) + ":" + n;
    };
    EXPECT_EQ(seen[0], at(EventType::Placed, 3, 0, ""));
    EXPECT_EQ(seen[1], at(EventType::LineCleared, 4, 4, ""));
    EXPECT_EQ(seen[2], at(EventType::ScoreMark, 0, 0, "score_500"));
    EXPECT_EQ(seen[3], at(EventType::LevelUp, 5, 0, ""));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(4 + i)], at(EventType::Analytics, i, 0, "mark"));
    EXPECT_EQ(seen.back(), at(EventType::Saved, 0, 0, ""));
    EXPECT_TRUE(q.empty());

    // Nothing is delivered twice, and the queue takes new events after a drain.
    int again = 0;
    q.drain([&](const Event&) { ++again; });
    EXPECT_EQ(again, 0);
    q.push({EventType::GameOver, 0, 1});
    std::vector<EventType> next;
    q.drain([&](const Event& e) { next.push_back(e.type); });
    EXPECT_EQ(next, std::vector<EventType>{EventType::GameOver});
}

TEST(EventQueue, ClearDropsWhatIsPending) {
    EventQueue q;
    q.push({EventType::Placed, 1});
    q.push({EventType::Refused, 0, 0, "OUTSIDE"});
    q.clear();
    EXPECT_TRUE(q.empty());
    int delivered = 0;
    q.drain([&](const Event&) { ++delivered; });
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace model

namespace model {
namespace {

// Events hold names, not strings: a name raised from text that is gone by the time the event
// is delivered must still read as it was raised.
TEST(EventQueue, ANameOutlivesTheTextItWasRaisedFrom) {
    EventQueue q;
    {
        std::string built = "button_";
        built += "play_clicked";
        q.push({EventType::Analytics, 0, 0, built});
        built.assign(built.size(), 'x');
    }
    std::string delivered;
    q.drain([&](const Event& e) { delivered = std::string(e.name); });
    EXPECT_EQ(delivered, "button_play_clicked");
}

}  // namespace
}  // namespace model
