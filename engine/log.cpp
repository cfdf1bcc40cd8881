/*
 * Keeps log lines in one process-wide vector guarded by a mutex, plus a cursor counting how many
 * of them have already been taken. Taking lines copies the tail and moves the cursor but removes
 * nothing, so searches and the full history still see them until a clear or a trim.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
// Worker threads (the font bake) may log too.
struct LogState {
    std::mutex m;
    std::vector<std::string> all;
    size_t taken = 0;
    bool echo = false;
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void log(std::string_view line) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.all.emplace_back(line);
    if (s.echo) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
    // Long sessions must not grow without bound; keep the recent history.
    if (s.all.size() > 20000) {
        const size_t drop = 10000;
        s.all.erase(s.all.begin(), s.all.begin() + drop);
        s.taken = s.taken > drop ? s.taken - drop : 0;
    }
}

bool logEchoes() {
    auto& s = state();
    std::lock_guard lock(s.m);
    return s.echo;
}

std::vector<std::string> takeLogLines() {
    auto& s = state();
    std::lock_guard lock(s.m);
    std::vector<std::string> out(s.all.begin() + static_cast<long>(s.taken), s.all.end());
    s.taken = s.all.size();
    return out;
}

const std::vector<std::string>& logLines() {
    return state().all;
}

bool logContains(std::string_view line) {
    std::lock_guard lock(state().m);
    const auto& all = state().all;
    return std::find(all.begin(), all.end(), line) != all.end();
}

void clearLog() {
    std::lock_guard lock(state().m);
    state().all.clear();
    state().taken = 0;
}

void setLogEcho(bool echo) {
    state().echo = echo;
}

}  // namespace engine
