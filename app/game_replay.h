// Every run that plays a game is written down as a script under the data folder, so that a
// player can send a game that went wrong and `zentrel --replay FILE` plays it again to the same
// end: the store as it was at launch, the seed, then each frame's time and every device event
// fed in before it. The last 20 are kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

class GameRecorder {
  public:
    static constexpr int kKept = 20;

    // Starts a recording in dir/replays (the store must be open): its header, the store's
    // keys, the screen size. Nothing is written when the folder cannot be made.
    GameRecorder(const std::filesystem::path& dataDir, uint64_t seed);
    ~GameRecorder();

    // A frame of this length is about to run, after the events fed since the last one.
    void frame(double dt);
    // At the end of the run: a recording of a run that never started a game is dropped.
    void finish();

    const std::filesystem::path& file() const { return file_; }

  private:
    void flushFrames();
    std::filesystem::path file_;
    std::ofstream out_;
    double dt_ = -1.0;
    long pendingFrames_ = 0;
    bool played_ = false;
    bool finished_ = false;
};

// The seed a replay file was recorded with; nothing when the file is not a replay.
std::optional<uint64_t> replaySeed(const std::string& file);

// The wall clock (seconds since 1970) when the recording began; nothing when it says none.
std::optional<int64_t> replayClock(const std::string& file);

// The oldest recordings in the folder beyond the newest `keep` are removed.
void pruneReplays(const std::filesystem::path& replayDir, int keep);

namespace model {
struct GameRecord;
}
// A finished game's record, as dataDir/replays/game-TIME-N.json: written whole or not at all
// (a temporary file, synced, then renamed); the last kRecordsKept stay. A failure is one log
// line. Returns the file, empty on failure.
constexpr int kRecordsKept = 500;
std::filesystem::path writeGameRecord(const std::filesystem::path& dataDir,
                                      const model::GameRecord& r);
