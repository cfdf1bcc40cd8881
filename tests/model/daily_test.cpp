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
        {"2027-01-04", 90, 40, 90, 1},  // practice: the best moves,
                                        // the scored try stays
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

namespace {
std::vector<std::string> kept(const DailyHistory& h) {
    std::vector<std::string> out;
    for (const DailyResult& r : h.days())
        out.push_back(dayText(r.day) + " " + std::to_string(r.score) + " " +
                      std::to_string(r.lines));
    return out;
}
DailyHistory historyOf(const Profile& p) {
    return DailyHistory::parse(p.getString(ProfileKey::DailyPuzzleHistory));
}
}  // namespace

TEST(DailyHistory, KeepsEachDaysScoredTryInDayOrder) {
    const struct {
        const char* day;
        bool scored;
        int score, lines;
        std::vector<std::string> after;
    } steps[] = {
        {"2027-01-04", true, 40, 3, {"2027-01-04 40 3"}},
        // a practice try is no day of the history
        {"2027-01-04", false, 90, 9, {"2027-01-04 40 3"}},
        {"2027-01-06", true, 10, 1, {"2027-01-04 40 3", "2027-01-06 10 1"}},
        // the clock set back: the day goes where it belongs
        {"2027-01-05", true, 70, 6, {"2027-01-04 40 3", "2027-01-05 70 6", "2027-01-06 10 1"}},
    };
    Profile p;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.day);
        beginDailyTry(p, day(s.day), s.scored);
        endDailyTry(p, day(s.day), s.scored, s.score, s.lines);
        EXPECT_EQ(kept(historyOf(p)), s.after);
    }
    // Ended twice (a restored game that ends again): the first result stands, nothing is written.
    p.takeWrites();
    endDailyTry(p, day("2027-01-06"), true, 500, 50);
    EXPECT_EQ(kept(historyOf(p)).back(), "2027-01-06 10 1");
    EXPECT_FALSE(p.pending().test(size_t(ProfileKey::DailyPuzzleHistory)));
}

TEST(DailyHistory, KeepsTheNewestDaysOnly) {
    DailyHistory h;
    const int64_t first = daysSinceEpoch(day("2027-01-01"));
    auto nth = [&](int i) { return dayOf((first + i) * 86400); };
    for (int i = 0; i < int(DailyHistory::kKept) + 5; ++i) EXPECT_TRUE(h.add({nth(i), i, i}));
    ASSERT_EQ(h.days().size(), DailyHistory::kKept);
    EXPECT_EQ(h.days().front().day, nth(5));
    EXPECT_EQ(h.days().back().day, nth(int(DailyHistory::kKept) + 4));
    // Older than every kept day: it would be the next one dropped.
    EXPECT_FALSE(h.add({nth(2), 999, 1}));
    EXPECT_EQ(h.days().front().day, nth(5));
    // What is stored reads back as it was.
    EXPECT_EQ(kept(DailyHistory::parse(h.format())), kept(h));
}

TEST(DailyHistory, ADamagedValueReadsAsNoDays) {
    for (const char* text : {
             "",
             "garbage",
             "2027-01-04 12",
             "2027-01-04 12 3 4",
             "2027-13-40 1 2",
             "2027-01-04 -1 2",
             "2027-01-04 1 2x",
             "2027-01-04 99999999999 2",
             "2027-01-04 1 2;2027-01-05 x 2",  // one bad day spoils all
             "2027-01-04 1 2\n2027-01-05 3 4",
         }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(DailyHistory::parse(text).days().empty());
        // and the next scored day starts it again
        Profile p;
        p.set(ProfileKey::DailyPuzzleHistory, std::string(text));
        beginDailyTry(p, day("2027-02-01"), true);
        endDailyTry(p, day("2027-02-01"), true, 5, 1);
        EXPECT_EQ(kept(historyOf(p)), std::vector<std::string>{"2027-02-01 5 1"});
    }
    // A stray separator, as a hand edit leaves, is no damage.
    EXPECT_EQ(kept(DailyHistory::parse(";2027-01-04 1 2;;")),
              std::vector<std::string>{"2027-01-04 1 2"});
}

TEST(DailyHistory, TheBoardShowsTheBestDayFirstAndOfEqualScoresTheNewer) {
    DailyHistory h =
        DailyHistory::parse("2027-01-01 50 5;2027-01-02 80 8;2027-01-03 50 4;2027-01-04 0 0");
    std::vector<std::string> order;
    for (const DailyResult& r : h.bestFirst()) order.push_back(dayText(r.day));
    EXPECT_EQ(order,
              (std::vector<std::string>{"2027-01-02", "2027-01-03", "2027-01-01", "2027-01-04"}));
}
