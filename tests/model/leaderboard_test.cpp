// The kept best scores: order, the cut at ten, and a stored value that is partly damaged.
#include "game/model/leaderboard.h"

#include <gtest/gtest.h>

namespace {

using model::Leaderboard;

// Feeds scores to a Leaderboard and checks which are kept, in what order, and that format followed
// by parse gives the same entries back. The bool from add tells whether the score was kept. A
// second test hands parse damaged text, which must cost only the unreadable entries.
TEST(Leaderboard, KeepsTheTopTenBestFirstAndAnEqualScoreAfterTheOlder) {
    Leaderboard b;
    for (int s : {30, 10, 50, 20, 40, 60, 70, 80, 90, 100}) EXPECT_TRUE(b.add(s, "2026-01-02"));
    EXPECT_FALSE(b.add(5, "2026-01-03")) << "below ten better ones";
    EXPECT_TRUE(b.add(50, "2026-01-04"));
    ASSERT_EQ(b.entries().size(), Leaderboard::kKept);
    EXPECT_EQ(b.entries().front().score, 100);
    EXPECT_EQ(b.entries().back().score, 20) << "10 fell off";
    // After the second 50 the list runs 100, 90, 80, 70, 60, 50, 50, 40, 30, 20, so the equal
    // scores sit at 5 and 6, told apart by date.
    EXPECT_EQ(b.entries()[5], (model::LeaderEntry{50, "2026-01-02"}));
    EXPECT_EQ(b.entries()[6], (model::LeaderEntry{50, "2026-01-04"}));
    EXPECT_FALSE(b.add(0, "2026-01-04")) << "a game without points is no score";
    EXPECT_EQ(Leaderboard::parse(b.format()).entries(), b.entries()) << "stored and read back";
}

TEST(Leaderboard, AStoredValueLosesOnlyTheEntriesThatDoNotRead) {
    struct Case {
        const char* stored;
        std::vector<int64_t> scores;
    };
    const Case cases[] = {
        {"", {}},
        {"12 2026-03-04", {12}},
        {"12 2026-03-04;x 2026-03-04;7 2026-13;;9 2026-03-05", {12, 9}},
        {"-4 2026-03-04;99999999999999999999 2026-03-04;8 2026-03-0x", {}},
        {"5 2026-03-04;40 2026-03-04", {40, 5}},  // put back in order
    };
    for (const Case& c : cases) {
        std::vector<int64_t> got;
        const Leaderboard b = Leaderboard::parse(c.stored);
        for (const auto& e : b.entries()) got.push_back(e.score);
        EXPECT_EQ(got, c.scores) << c.stored;
    }
}

}  // namespace
