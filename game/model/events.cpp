/*
 * Keeps one stored copy of each distinct event name.
 */
#include "game/model/events.h"

#include <mutex>
#include <set>
#include <string>

namespace model {

std::string_view keptName(std::string_view name) {
    if (name.empty()) return {};
    static std::mutex guard;
    static std::set<std::string, std::less<>> names;
    const std::lock_guard<std::mutex> lock(guard);
    auto it = names.find(name);
    if (it == names.end()) it = names.emplace(name).first;
    // Set nodes never move, so this view outlives later insertions.
    return *it;
}

}  // namespace model
