// The engine's plain debug log: lines without levels, kept in memory so tests and the script
// dump can read them, and echoed to stderr when asked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Append one line. Call from anywhere on the main thread.
void log(std::string_view line);

// Lines logged since the last take; clears them.
std::vector<std::string> takeLogLines();

// Every line since the last clear, without taking them.
const std::vector<std::string>& logLines();

// True if any kept line equals `line`.
bool logContains(std::string_view line);

void clearLog();

// Echo every new line to stderr (the app turns this on unless told to be quiet).
void setLogEcho(bool echo);
bool logEchoes();

}  // namespace engine
