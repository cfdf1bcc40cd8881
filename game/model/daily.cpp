/*
 * Keeps the daily puzzle's record in the profile: the scored try, the streak, the day's best and a
 * short history. beginDailyTry spends the day's scored try and endDailyTry stores its result, so
 * they are called in that order with the same day. Both return the profile changes they made. The
 * history is stored as text, which DailyHistory reads, extends and writes back.
 */
#include "game/model/daily.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string_view>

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
    // An empty optional differs from every day, so a profile without a stored day still has its
    // try.
    return storedDay(p, ProfileKey::DailyPuzzleDay) != today;
}

int dailyStreak(const Profile& p, const Day& today) {
    const auto last = storedDay(p, ProfileKey::DailyPuzzleDay);
    if (!last) return 0;
    const int64_t gap = daysSinceEpoch(today) - daysSinceEpoch(*last);
    // Yesterday's streak still stands, as today can extend it; from a gap of two days on it reads
    // 0.
    return gap == 0 || gap == 1 ? p.getInt(ProfileKey::DailyPuzzleStreak) : 0;
}

int dailyBestOf(const Profile& p, const Day& today) {
    return storedDay(p, ProfileKey::DailyPuzzleBestDay) == today
               ? p.getInt(ProfileKey::DailyPuzzleBest)
               : 0;
}

ProfileChanges beginDailyTry(Profile& p, const Day& today, bool scored) {
    if (!scored || !dailyScoredTryLeft(p, today)) return {};
    // With no earlier day the gap counts as 2, which starts the streak at 1.
    const auto last = storedDay(p, ProfileKey::DailyPuzzleDay);
    // A clock set back is no new day in a row, and no reason to lose the streak either.
    const int64_t gap = last ? daysSinceEpoch(today) - daysSinceEpoch(*last) : 2;
    // A streak of 3 becomes 4 the day after, stays 3 when the stored day lies ahead of today, and
    // is 1 after a longer gap. A gap of 0 has already returned above.
    const int streak = gap == 1  ? p.getInt(ProfileKey::DailyPuzzleStreak) + 1
                       : gap < 0 ? std::max(1, p.getInt(ProfileKey::DailyPuzzleStreak))
                                 : 1;
    // Stored at the start, so a game left unfinished has used up the day's try, with score 0.
    ProfileChanges c = p.set(ProfileKey::DailyPuzzleDay, dayText(today));
    c |= p.set(ProfileKey::DailyPuzzleStreak, streak);
    c |= p.set(ProfileKey::DailyPuzzleScore, 0);
    return c;
}

ProfileChanges endDailyTry(Profile& p, const Day& today, bool scored, int score, int lines) {
    ProfileChanges c;
    if (scored && storedDay(p, ProfileKey::DailyPuzzleDay) == today) {
        c |= p.set(ProfileKey::DailyPuzzleScore, score);
        DailyHistory h = DailyHistory::parse(p.getString(ProfileKey::DailyPuzzleHistory));
        if (h.add({today, score, lines})) c |= p.set(ProfileKey::DailyPuzzleHistory, h.format());
    }
    // Practice counts for the best too. The first result of a new day replaces the old best even
    // when it is lower.
    if (storedDay(p, ProfileKey::DailyPuzzleBestDay) != today) {
        c |= p.set(ProfileKey::DailyPuzzleBestDay, dayText(today));
        c |= p.set(ProfileKey::DailyPuzzleBest, score);
    } else if (score > p.getInt(ProfileKey::DailyPuzzleBest)) {
        c |= p.set(ProfileKey::DailyPuzzleBest, score);
    }
    return c;
}

namespace {
std::optional<int> count(std::string_view t) {
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole piece must be a number: "12x", an empty piece, a negative and one too large for
    // int are all refused.
    if (ec != std::errc() || end != t.data() + t.size() || v < 0) return std::nullopt;
    return v;
}
}  // namespace

DailyHistory DailyHistory::parse(const std::string& text) {
    DailyHistory h;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line, ';')) {
        if (line.empty()) continue;
        // An entry is day, score and lines with a space between; one without two spaces voids the
        // whole text.
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos) return {};
        const std::string_view v(line);
        const auto day = parseDay(v.substr(0, a));
        const auto score = count(v.substr(a + 1, b - a - 1));
        const auto lines = count(v.substr(b + 1));
        // Half a history would rank days that are not the player's best: none at all is honest.
        if (!day || !score || !lines) return {};
        h.add({*day, *score, *lines});
    }
    return h;
}

std::string DailyHistory::format() const {
    std::string out;
    for (const DailyResult& r : days_) {
        if (!out.empty()) out += ';';
        out += dayText(r.day) + ' ' + std::to_string(r.score) + ' ' + std::to_string(r.lines);
    }
    return out;
}

bool DailyHistory::add(const DailyResult& r) {
    const int64_t n = daysSinceEpoch(r.day);
    auto at = std::find_if(days_.begin(), days_.end(),
                           [&](const DailyResult& d) { return daysSinceEpoch(d.day) >= n; });
    // Finds the first kept day not earlier than r. If it is the same day, the result already there
    // stands.
    if (at != days_.end() && at->day == r.day) return false;
    // When full, a day older than all those kept would be the first to go again, so it is refused
    // and the caller sees no change.
    if (days_.size() >= kKept && at == days_.begin()) return false;
    days_.insert(at, r);
    // The list runs from oldest to newest, so the front is the day to drop.
    if (days_.size() > kKept) days_.erase(days_.begin());
    return true;
}

std::vector<DailyResult> DailyHistory::bestFirst() const {
    // Turned newest first before a stable sort, so among equal scores the later day comes first.
    std::vector<DailyResult> out(days_.rbegin(), days_.rend());
    std::stable_sort(out.begin(), out.end(),
                     [](const DailyResult& a, const DailyResult& b) { return a.score > b.score; });
    return out;
}

}  // namespace model
