// The daily puzzle as the profile keeps it: one scored try a day (the first begun that UTC day;
// later ones are practice), the day's best of every try, and the streak of days played in a row.
#pragma once

#include <string>
#include <vector>

#include "game/model/game_record.h"
#include "game/model/profile.h"

namespace model {

// "Zentrel daily 2027-01-04: 412 points, 31 lines"
std::string dailyShareLine(const Day& day, int score, int lines);

// A try begun today would be the scored one: none was begun today yet.
bool dailyScoredTryLeft(const Profile& p, const Day& today);
// Days played in a row up to today or yesterday; 0 once a day was missed.
int dailyStreak(const Profile& p, const Day& today);
// The day's best of every try; 0 before any try ended today.
int dailyBestOf(const Profile& p, const Day& today);

// A try begins. The scored one marks the day at once (a try given up or killed is still the
// day's try) and carries the streak on, or starts it again after a missed day.
ProfileChanges beginDailyTry(Profile& p, const Day& today, bool scored);
// A try ended with this score: the scored try's score, and the day's best; the scored try also
// goes into the history of the player's days.
ProfileChanges endDailyTry(Profile& p, const Day& today, bool scored, int score, int lines = 0);

struct DailyResult {
    Day day;
    int score = 0;
    int lines = 0;
    bool operator==(const DailyResult&) const = default;
};

// The player's scored days, the board shown when no server keeps one: day order, the newest
// kKept days. As the profile keeps it: "2027-01-04 412 31" a day, joined by ';' as the best
// scores are (and so a script's pref can write one).
class DailyHistory {
  public:
    static constexpr size_t kKept = 30;
    // A value that is not such lines reads as no days at all.
    static DailyHistory parse(const std::string& text);
    std::string format() const;
    // A day already kept keeps its first result, as the server counts only the first scored
    // try; a day older than every kept one is dropped once the history is full.
    bool add(const DailyResult& r);
    const std::vector<DailyResult>& days() const { return days_; }
    // Best score first; of equal scores the newer day first.
    std::vector<DailyResult> bestFirst() const;

  private:
    std::vector<DailyResult> days_;
};

}  // namespace model
