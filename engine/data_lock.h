// One running game owns its data folder. Two games writing only the keys each changed into one
// store would leave a board neither of them had, so a second game is told, and plays without
// writing there. On the desktop the owner holds an flock on a file in the folder, which the
// kernel drops however the game ends; in a browser the page takes a Web Lock before main and
// hands the outcome in through the environment.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class DataLock {
  public:
    enum class State {
        Held,      // this game owns the folder
        InUse,     // another running game owns it: write nothing there
        Unlocked,  // no lock could be taken (no folder, no flock on this volume): as before
    };

    DataLock() = default;
    DataLock(DataLock&& other) noexcept;
    DataLock& operator=(DataLock&& other) noexcept;
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    ~DataLock();

    State state() const { return state_; }
    bool inUse() const { return state_ == State::InUse; }
    // Why the lock is not held, for the log; empty when it is.
    const std::string& why() const { return why_; }
    // Drops the lock now (it also goes with the object).
    void release();

  private:
    friend DataLock lockDataFolder(const std::filesystem::path& dir);
    State state_ = State::Unlocked;
    int fd_ = -1;
    std::string why_;
};

// Takes the folder's lock at once, never waiting; creates the folder and its lock file
// ("zentrel.lock") when missing. Call before the store opens and keep it for the whole run.
DataLock lockDataFolder(const std::filesystem::path& dir);

// The lock file's name inside a data folder.
std::filesystem::path dataLockFileIn(const std::filesystem::path& dir);

// Set by the page before main when another tab holds the data's Web Lock.
inline constexpr const char* kDataInUseVariable = "ZENTREL_DATA_IN_USE";

}  // namespace engine
