// The key-value store: settings, progress and the saved game. Everything is held in memory from
// open on; save() makes the changes durable, all at once or not at all. Main thread only.
#pragma once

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

    // Sorted by key.
    std::vector<std::pair<std::string, StoreValue>> all() const;

  protected:
    using Values = std::map<std::string, StoreValue, std::less<>>;
    // A value to store, or nullopt to delete the key.
    using Writes = std::map<std::string, std::optional<StoreValue>, std::less<>>;

    KeyValueStore() = default;
    explicit KeyValueStore(Values loaded) : values_(std::move(loaded)) {}

    // Makes the changes durable, all or none. clearFirst: drop every stored key before applying
    // the writes. Returns false (and has logged why) if nothing was written.
    virtual bool commit(bool clearFirst, const Writes& writes) = 0;

  private:
    void put(std::string_view key, StoreValue v);

    Values values_;
    Writes pending_;
    bool clearPending_ = false;
};

// Nothing reaches the disk; save() always succeeds.
std::unique_ptr<KeyValueStore> openMemoryStore();

// Never fails: a damaged file is moved aside to "<name>.corrupt-<unix time>" and an empty store
// starts in its place; if the file cannot be used at all the store lives in memory only. Either
// way the log says so.
std::unique_ptr<KeyValueStore> openSqliteStore(const std::filesystem::path& file);

// $XDG_DATA_HOME/zentrel, else $HOME/.local/share/zentrel, else the same under the account's home
// in the password database; a relative $XDG_DATA_HOME or $HOME is ignored. Empty if none is known.
std::filesystem::path defaultStoreDirectory();
std::filesystem::path storeFileIn(const std::filesystem::path& dir);

// The store of the running game; a memory store until one is set.
KeyValueStore& prefs();
// nullptr puts back a fresh memory store.
void setPrefs(std::unique_ptr<KeyValueStore> store);

}  // namespace engine
