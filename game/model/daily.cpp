#include "game/model/daily.h"

#include <algorithm>

namespace model {

namespace {
std::optional<Day> storedDay(const Profile& p, ProfileKey k) {
    return parseDay(p.getString(k));
}
}  // namespace

std::string dailyShareLine(const Day& day, int score, int lines) {
    return "Zentrel daily " + dayText(day) + ": " + std::to_string(score) +
           (score == 1 ? " point, " : " points, ") + std::to_string(lines) +
           (lines == 1 ? " line" : " lines");
}

bool dailyScoredTryLeft(const Profile& p, const Day& today) {
    return storedDay(p, ProfileKey::DailyPuzzleDay) != today;
}

int dailyStreak(const Profile& p, const Day& today) {
    const auto last = storedDay(p, ProfileKey::DailyPuzzleDay);
    if (!last) return 0;
    const int64_t gap = daysSinceEpoch(today) - daysSinceEpoch(*last);
    return gap == 0 || gap == 1 ? p.getInt(ProfileKey::DailyPuzzleStreak) : 0;
}

int dailyBestOf(const Profile& p, const Day& today) {
    return storedDay(p, ProfileKey::DailyPuzzleBestDay) == today
               ? p.getInt(ProfileKey::DailyPuzzleBest)
               : 0;
}

ProfileChanges beginDailyTry(Profile& p, const Day& today, bool scored) {
    if (!scored || !dailyScoredTryLeft(p, today)) return {};
    const auto last = storedDay(p, ProfileKey::DailyPuzzleDay);
    // A clock set back is no new day in a row, and no reason to lose the streak either.
    const int64_t gap = last ? daysSinceEpoch(today) - daysSinceEpoch(*last) : 2;
    const int streak = gap == 1  ? p.getInt(ProfileKey::DailyPuzzleStreak) + 1
                       : gap < 0 ? std::max(1, p.getInt(ProfileKey::DailyPuzzleStreak))
                                 : 1;
    ProfileChanges c = p.set(ProfileKey::DailyPuzzleDay, dayText(today));
    c |= p.set(ProfileKey::DailyPuzzleStreak, streak);
    c |= p.set(ProfileKey::DailyPuzzleScore, 0);
    return c;
}

ProfileChanges endDailyTry(Profile& p, const Day& today, bool scored, int score) {
    ProfileChanges c;
    if (scored && storedDay(p, ProfileKey::DailyPuzzleDay) == today)
        c |= p.set(ProfileKey::DailyPuzzleScore, score);
    if (storedDay(p, ProfileKey::DailyPuzzleBestDay) != today) {
        c |= p.set(ProfileKey::DailyPuzzleBestDay, dayText(today));
        c |= p.set(ProfileKey::DailyPuzzleBest, score);
    } else if (score > p.getInt(ProfileKey::DailyPuzzleBest)) {
        c |= p.set(ProfileKey::DailyPuzzleBest, score);
    }
    return c;
}

}  // namespace model
