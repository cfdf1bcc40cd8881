// The local analytics sink: one JSON line per event in <data dir>/analytics/events.jsonl, with
// the time, the run's session id, a sequence number, the event, the mode and the version.
// Lines collect in memory and are written by a worker every few seconds and at pause and quit,
// so an event costs the main thread one string. The file rotates at 1 MB, keeping 3 files. A
// write failure is logged once and play goes on. The player can switch it off in the settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/model/profile.h"

namespace analytics {

inline const char* const kOptOutKey = model::keyName(model::ProfileKey::AnalyticsOptOut);
inline constexpr size_t kRotateBytes = 1024 * 1024;
inline constexpr int kFiles = 3;            // events.jsonl, events.1.jsonl, events.2.jsonl
inline constexpr double kFlushEvery = 3.0;  // seconds

// The names an event may have: the game's fixed table.
bool isKnownEvent(std::string_view name);

// Where the files go: `folder`/events.jsonl. Empty: nothing is written (no data folder).
void setFolder(const std::filesystem::path& folder);
std::filesystem::path folder();

bool optedOut();
void setOptedOut(bool out);

// Adds one line. Cheap: the writing happens at the next flush.
void record(std::string_view event, std::string_view mode);
// Hands what was recorded to the writer; `wait` returns once it is on disk (pause and quit).
void flush(bool wait);
// How many lines were recorded this run, and how many of them were written.
uint64_t recorded();
uint64_t written();
// Starts afresh with a new session id (tests, as a new process would).
void reset();

}  // namespace analytics
