// The best scores of one mode kept on this device: the top ten, each with the day it was made,
// as a plain value with its stored text form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace model {

struct LeaderEntry {
    int64_t score = 0;
    std::string date;  // "YYYY-MM-DD"
    bool operator==(const LeaderEntry&) const = default;
};

class Leaderboard {
  public:
    static constexpr size_t kKept = 10;

    // Reads the stored form ("score date" pairs joined by ';'); an entry that does not read is
    // skipped, so a damaged value loses only itself.
    static Leaderboard parse(const std::string& text);
    std::string format() const;

    // Adds a score in its place (best first; an equal score goes after the older one) and keeps
    // the top ten. Returns false when it did not make the list (or is not a score at all).
    bool add(int64_t score, const std::string& date);
    bool contains(int64_t score) const;
    const std::vector<LeaderEntry>& entries() const { return entries_; }

  private:
    std::vector<LeaderEntry> entries_;
};

}  // namespace model
