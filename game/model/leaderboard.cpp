/*
 * Keeps dated scores sorted best first and converts them to and from text. parse sends each
 * readable entry through add, so stored text is put in order and cut to ten by the same rule as a
 * new score.
 */
#include "game/model/leaderboard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace model {

namespace {
bool isDate(const std::string& d) {
    // The length is tested first, as the checks after it read up to index 9.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(d[i]))) return false;
    return true;
}
}  // namespace

Leaderboard Leaderboard::parse(const std::string& text) {
    Leaderboard b;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        const size_t space = item.find(' ');
        if (space == std::string::npos || space == 0) continue;
        const std::string number = item.substr(0, space);
        // A sign fails the digit test, and fifteen digits always fit int64_t, so the conversion
        // cannot overflow.
        if (!std::all_of(number.begin(), number.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            number.size() > 15)
            continue;
        const std::string date = item.substr(space + 1);
        if (!isDate(date)) continue;
        b.add(std::strtoll(number.c_str(), nullptr, 10), date);
    }
    return b;
}

std::string Leaderboard::format() const {
    std::string out;
    for (const auto& e : entries_) {
        if (!out.empty()) out += ';';
        out += std::to_string(e.score) + " " + e.date;
    }
    return out;
}

bool Leaderboard::add(int64_t score, const std::string& date) {
    if (score <= 0) return false;
    // Finds the first strictly lower score: 50 added to 90, 50, 30 goes in at index 2, behind the
    // older 50. With none lower it goes last, unless ten are already kept.
    const auto at = std::find_if(entries_.begin(), entries_.end(),
                                 [score](const LeaderEntry& e) { return e.score < score; });
    if (static_cast<size_t>(at - entries_.begin()) >= kKept) return false;
    entries_.insert(at, {score, date});
    if (entries_.size() > kKept) entries_.resize(kKept);
    return true;
}

bool Leaderboard::contains(int64_t score) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [score](const LeaderEntry& e) { return e.score == score; });
}

}  // namespace model
