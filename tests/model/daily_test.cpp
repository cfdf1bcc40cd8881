#include "game/model/daily.h"

#include <gtest/gtest.h>

using namespace model;

namespace {
Day day(const char* t) {
    return *parseDay(t);
}

// One try: begun, then ended with a score.
void play(Profile& p, const char* d, int score) {
    const bool scored = dailyScoredTryLeft(p, day(d));
    beginDailyTry(p, day(d), scored);
    endDailyTry(p, day(d), scored, score);
}
}  // namespace

TEST(Daily, OneScoredTryADayTheBestOfAllAndTheStreakOfDaysInARow) {
    const struct {
        const char* day;
        int score;
        int scoredScore, best, streak;  // afterwards, on that day
    } steps[] = {
        {"2027-01-04", 40, 40, 40, 1},
        {"2027-01-04", 90, 40, 90, 1},  // practice: the best moves, the scored try stays
        {"2027-01-04", 10, 40, 90, 1},
        {"2027-01-05", 30, 30, 30, 2},
        {"2027-01-06", 0, 0, 0, 3},
        {"2027-01-08", 70, 70, 70, 1},  // a day missed
        {"2027-01-07", 20, 20, 20, 1},  // the calendar set back: no new day in a row
    };
    Profile p;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.day) + " " + std::to_string(s.score));
        play(p, s.day, s.score);
        EXPECT_FALSE(dailyScoredTryLeft(p, day(s.day)));
        EXPECT_EQ(p.getInt(ProfileKey::DailyPuzzleScore), s.scoredScore);
        EXPECT_EQ(dailyBestOf(p, day(s.day)), s.best);
        EXPECT_EQ(dailyStreak(p, day(s.day)), s.streak);
    }
}

TEST(Daily, AStreakLastsUntilADayIsMissedAndATryCountsFromItsStart) {
    Profile p;
    EXPECT_TRUE(dailyScoredTryLeft(p, day("2027-01-04")));
    EXPECT_EQ(dailyStreak(p, day("2027-01-04")), 0);
    // Begun and never ended (given up, killed): the day's try is spent all the same.
    beginDailyTry(p, day("2027-01-04"), true);
    EXPECT_FALSE(dailyScoredTryLeft(p, day("2027-01-04")));
    EXPECT_EQ(dailyBestOf(p, day("2027-01-04")), 0);
    EXPECT_EQ(dailyStreak(p, day("2027-01-05")), 1) << "still alive the next day";
    EXPECT_EQ(dailyStreak(p, day("2027-01-06")), 0) << "gone once a day is missed";
    EXPECT_TRUE(dailyScoredTryLeft(p, day("2027-01-05")));
}

TEST(Daily, TheLineToShare) {
    EXPECT_EQ(dailyShareLine(day("2027-01-04"), 412, 31),
              "Zentrel daily 2027-01-04: 412 points, 31 lines");
    EXPECT_EQ(dailyShareLine(day("2027-01-04"), 1, 1), "Zentrel daily 2027-01-04: 1 point, 1 line");
}
