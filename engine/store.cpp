#include "engine/store.h"

#include <pwd.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "engine/bits.h"
#include "engine/log.h"

namespace engine {

namespace {
#ifdef __EMSCRIPTEN__
// clang-format off
// The browser's files live in memory; the page copies them to IndexedDB, so that a save
// outlives a reload.
EM_JS(void, filesChanged, (), {
    if (Module.zentrelFilesChanged) Module.zentrelFilesChanged();
});
// clang-format on
#else
void filesChanged() {}
#endif
}  // namespace
namespace {

// Bitwise, so that -0.0 replacing 0.0 or a NaN replacing itself still counts as a change.
bool sameValue(const StoreValue& a, const StoreValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        return engine::bit_cast<uint32_t>(*fa) == engine::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

class MemoryStore final : public KeyValueStore {
  protected:
    bool commit(bool, const Writes&) override { return true; }
};

std::unique_ptr<KeyValueStore>& currentPrefs() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}

}  // namespace

KeyValueStore::~KeyValueStore() = default;

uint64_t KeyValueStore::nextWriteStamp() {
    // Main thread only, like the stores themselves, but a store may be opened beside it.
    static std::atomic<uint64_t> stamp{0};
    return ++stamp;
}

int KeyValueStore::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float KeyValueStore::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string KeyValueStore::getString(std::string_view key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

std::optional<StoreValue> KeyValueStore::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> KeyValueStore::unreadable(std::string_view key) const {
    auto it = unreadable_.find(key);
    if (it == unreadable_.end()) return std::nullopt;
    return it->second;
}

bool KeyValueStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void KeyValueStore::setInt(std::string_view key, int v) {
    put(key, v);
}
void KeyValueStore::setFloat(std::string_view key, float v) {
    put(key, v);
}
void KeyValueStore::setString(std::string_view key, std::string_view v) {
    put(key, std::string(v));
}

void KeyValueStore::put(std::string_view key, StoreValue v) {
    writes_ = nextWriteStamp();
    if (auto u = unreadable_.find(key); u != unreadable_.end()) unreadable_.erase(u);
    // Callers often write the same setting every frame; that must not cost a disk write.
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (sameValue(it->second, v)) return;
        it->second = v;
    } else {
        values_.emplace(std::string(key), v);
    }
    pending_.insert_or_assign(std::string(key), std::optional<StoreValue>(std::move(v)));
}

void KeyValueStore::deleteKey(std::string_view key) {
    writes_ = nextWriteStamp();
    if (auto u = unreadable_.find(key); u != unreadable_.end()) {
        unreadable_.erase(u);
        pending_.insert_or_assign(std::string(key), std::nullopt);
    }
    // Not in memory means not stored either, or already pending deletion.
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

void KeyValueStore::deleteAll() {
    writes_ = nextWriteStamp();
    values_.clear();
    unreadable_.clear();
    pending_.clear();
    clearPending_ = true;
}

bool KeyValueStore::save() {
    if (!hasPendingChanges()) return true;
    if (!commit(clearPending_, pending_)) return false;
    pending_.clear();
    clearPending_ = false;
    ++unfolded_;
    ++saves_;
    if (!location_.empty()) filesChanged();
    return true;
}

void KeyValueStore::idle(double now) {
    // Long enough that a burst of saves (a drop, its lines, the level) folds once.
    constexpr double kQuietSeconds = 0.3;
    if (savesSeenIdle_ != saves_) {
        savesSeenIdle_ = saves_;
        quietSince_ = now;
        return;
    }
    if (unfolded_ == 0 || now - quietSince_ < kQuietSeconds) return;
    // One that could not finish is tried again at the next quiet moment, not every frame.
    if (!tidy()) quietSince_ = now;
}

bool KeyValueStore::tidy() {
    if (unfolded_ == 0) return true;
    if (!fold()) return false;
    unfolded_ = 0;
    if (!location_.empty()) filesChanged();
    return true;
}

bool KeyValueStore::hasPendingChanges() const {
    return clearPending_ || !pending_.empty();
}

std::vector<std::pair<std::string, StoreValue>> KeyValueStore::all() const {
    return {values_.begin(), values_.end()};
}

std::filesystem::path KeyValueStore::setAside(
    std::string_view label, const std::vector<std::pair<std::string, StoreValue>>& entries) {
    if (location_.empty()) return {};
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string stem =
        location_.string() + "." + std::string(label) + "-" + std::to_string(now);
    std::filesystem::path dest = stem + ".txt";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(dest, ec); ++n)
        dest = stem + "-" + std::to_string(n) + ".txt";
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    for (const auto& [key, value] : entries) {
        out << key << '\t';
        if (const int* i = std::get_if<int>(&value)) {
            out << "int\t" << *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            // The bits as well, so that a NaN or a rounded value can be told exactly.
            out << "float\t" << *f << " (bits 0x" << std::hex << engine::bit_cast<uint32_t>(*f)
                << std::dec << ")";
        } else {
            out << "string\t" << std::get<std::string>(value);
        }
        out << '\n';
    }
    out.close();
    if (!out) {
        log("store: could not write " + dest.string() + "; the entries set aside are lost");
        return {};
    }
    filesChanged();
    return dest;
}

std::unique_ptr<KeyValueStore> openMemoryStore() {
    return std::make_unique<MemoryStore>();
}

namespace {
// The default folder, and the folder above it that is not ours to make.
std::pair<std::filesystem::path, std::filesystem::path> defaultStoreLocation() {
    // Relative XDG paths are invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return {xdg, std::filesystem::path(xdg) / "zentrel"};
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return {home, std::filesystem::path(home) / ".local/share/zentrel"};
    // No usable $HOME (a service, `env -i`): the account's own home, as the shell would find it.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return {pw->pw_dir, std::filesystem::path(pw->pw_dir) / ".local/share/zentrel"};
    return {};
}
}  // namespace

std::filesystem::path defaultStoreDirectory() {
    return defaultStoreLocation().second;
}

std::string makeStoreDirectory(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return "";
    const auto [base, defaultDir] = defaultStoreLocation();
    // A mistyped $HOME or --data-dir must not leave a tree of folders behind.
    const fs::path above = !defaultDir.empty() && dir == defaultDir ? base : dir.parent_path();
    if (!fs::is_directory(above, ec)) return "its folder " + above.string() + " does not exist";
    if (dir == defaultDir) {
        fs::create_directories(dir, ec);
    } else {
        fs::create_directory(dir, ec);
    }
    if (ec) return "cannot create its folder: " + ec.message();
    return "";
}

std::filesystem::path storeFileIn(const std::filesystem::path& dir) {
    return dir / "zentrel.db";
}

KeyValueStore& prefs() {
    auto& store = currentPrefs();
    if (!store) store = openMemoryStore();
    return *store;
}

void setPrefs(std::unique_ptr<KeyValueStore> store) {
    currentPrefs() = std::move(store);
}

}  // namespace engine
