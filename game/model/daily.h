// The daily puzzle as the profile keeps it: one scored try a day (the first begun that UTC day;
// later ones are practice), the day's best of every try, and the streak of days played in a row.
#pragma once

#include <string>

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
// A try ended with this score: the scored try's score, and the day's best.
ProfileChanges endDailyTry(Profile& p, const Day& today, bool scored, int score);

}  // namespace model
