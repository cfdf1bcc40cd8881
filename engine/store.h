// The key-value store: settings, progress and the saved game. Everything is held in memory from
// open on; save() makes the changes durable, all at once or not at all. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using StoreValue = std::variant<int, float, std::string>;

class KeyValueStore {
  public:
    virtual ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A missing key, or one stored with another type, reads as the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, const std::string& fallback = "") const;
    bool hasKey(std::string_view key) const;
    // The value as stored, of whichever type; nullopt when missing.
    std::optional<StoreValue> get(std::string_view key) const;
    // A key whose stored row no type reads (damage, or another tool's write), which reads as
    // missing: the row as found, for the record. nullopt for any other key. Writing or
    // deleting the key ends it.
    std::optional<std::string> unreadable(std::string_view key) const;

    // Visible to reads at once; written out by the next save().
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);
    void deleteKey(std::string_view key);
    void deleteAll();

    // Commits every pending change in one transaction. On failure the changes stay pending, so
    // the next save() retries them.
    bool save();
    bool hasPendingChanges() const;
    // Changes with every write and delete, and no two stores of a run ever share a value, so a
    // copy of some keys that holds (store, writes()) can tell it is stale even where a new store
    // took an old one's address.
    uint64_t writes() const { return writes_; }

    // Once a frame, with the frame clock in seconds: once no save has come for a moment of it,
    // folds what the saves wrote into the main file, so that the next save costs one sync. The
    // fold syncs twice itself, which is why no save does it on the way to what the player
    // waits for.
    void idle(double now);
    // The same fold at once, whenever the last save was. False if it could not be done.
    bool tidy();
    // Saves whose changes are durable but not folded into the main file yet.
    int unfoldedSaves() const { return unfolded_; }

    // Sorted by key.
    std::vector<std::pair<std::string, StoreValue>> all() const;

    // How the store came up at open, for a player-facing notice.
    enum class Condition {
        Fine,
        ReadOnly,    // the file was read, but no save can reach it (full disk, read-only folder);
                     // also while saves fail, until one succeeds
        MemoryOnly,  // the file could not be read at all; nothing is kept after this run
        MovedAside,  // the file was no database at all, moved aside, and an empty store started
        Salvaged,    // the file was damaged and moved aside; what still read is in a new store
        RolledBack,  // the latest save was damaged in the log; the store holds the one before
        InUse,       // another running game owns the file: read at open, nothing is saved
    };
    Condition condition() const { return condition_; }
    bool canSave() const {
        return condition_ != Condition::ReadOnly && condition_ != Condition::MemoryOnly &&
               condition_ != Condition::InUse;
    }
    // Keys that were stored may be missing (rows lost to damage), so that a reader which would
    // take a missing key as its default must not trust what is left of a group of keys.
    bool rowsMayBeMissing() const { return condition_ == Condition::Salvaged; }

    // Writes these entries to a new dated text file beside the store's file ("<file>.<label>-
    // <unix time>.txt"), one "key<TAB>type<TAB>value" a line, so that data the game will not
    // use is kept, not lost. Returns the file written, or empty (logged) if there is nowhere to
    // write it.
    std::filesystem::path setAside(std::string_view label,
                                   const std::vector<std::pair<std::string, StoreValue>>& entries);

  protected:
    using Values = std::map<std::string, StoreValue, std::less<>>;
    // A value to store, or nullopt to delete the key.
    using Writes = std::map<std::string, std::optional<StoreValue>, std::less<>>;

    KeyValueStore() = default;
    explicit KeyValueStore(Values loaded) : values_(std::move(loaded)) {}

    // Makes the changes durable, all or none. clearFirst: drop every stored key before applying
    // the writes. Returns false (and has logged why) if nothing was written.
    virtual bool commit(bool clearFirst, const Writes& writes) = 0;
    // Folds committed saves into the main file; true when that is done (or nothing to do).
    virtual bool fold() { return true; }

    // The store's file, empty for a memory store.
    std::filesystem::path location_;
    // Key -> the row as found, for rows that were left unread at open.
    std::map<std::string, std::string, std::less<>> unreadable_;
    Condition condition_ = Condition::Fine;

  private:
    void put(std::string_view key, StoreValue v);

    Values values_;
    Writes pending_;
    bool clearPending_ = false;
    int unfolded_ = 0;
    int64_t saves_ = 0;
    static uint64_t nextWriteStamp();
    uint64_t writes_ = nextWriteStamp();
    int64_t savesSeenIdle_ = 0;  // saves_ at the last idle()
    double quietSince_ = 0.0;
};

// Nothing reaches the disk; save() always succeeds.
std::unique_ptr<KeyValueStore> openMemoryStore();

// Never fails. A torn or unfinished save at the end of the WAL (what a kill inside a save
// leaves) is rolled back silently, as SQLite does. A damaged file is moved aside, with its side
// files, to "<name>.corrupt-<unix time>" and every row that still reads from it is carried into
// a new store (none when it is no database file at all). A WAL older than its database or written
// for another file is moved aside alone; one that lost saves to damage is kept as a copy beside
// it. A file that can be read but not written (full disk, read-only folder) opens read-only, and
// saves again once it can be written; if the file cannot be used at all the store lives in
// memory only. Every way but the first, condition() and the log say so.
std::unique_ptr<KeyValueStore> openSqliteStore(const std::filesystem::path& file);

// For a game that found its data folder owned by another running game (DataLock::InUse): every
// key the file holds now, read without writing anything beside it, then kept in memory; save()
// keeps nothing. condition() is InUse. A file that cannot be read gives an empty store (logged).
std::unique_ptr<KeyValueStore> openSqliteStoreInUse(const std::filesystem::path& file);

// Test-only: called inside every file store's save transaction, after half its writes, with the
// number of the save since start (1, 2, ...). Returning true fails that save as a full disk
// would. nullptr removes the hook.
void setStoreFaultHook(std::function<bool(int save)> hook);

// $XDG_DATA_HOME/zentrel, else $HOME/.local/share/zentrel, else the same under the account's home
// in the password database; a relative $XDG_DATA_HOME or $HOME is ignored. Empty if none is known.
std::filesystem::path defaultStoreDirectory();
// Makes the store's folder, and nothing above what is ours: its parent must exist already,
// except for defaultStoreDirectory(), below whose base ($XDG_DATA_HOME or the home folder, which
// must exist) the missing folders are made. Returns why it could not, empty when the folder is
// there.
std::string makeStoreDirectory(const std::filesystem::path& dir);
std::filesystem::path storeFileIn(const std::filesystem::path& dir);

// The store of the running game; a memory store until one is set.
KeyValueStore& prefs();
// nullptr puts back a fresh memory store.
void setPrefs(std::unique_ptr<KeyValueStore> store);

}  // namespace engine
