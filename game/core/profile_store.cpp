/*
 * Keeps a loaded copy of the profile and notices when it is stale by comparing the store and its
 * write count with those last seen. Reads and changes both pass through loaded(), which reloads on
 * a difference. A change edits the copy, then writeBack puts the edited keys into the store; flush
 * is what saves them.
 */
#include "game/core/profile_store.h"

namespace game {

// Has to follow the profile's own writes, or the count they raised would look like a write by
// someone else and cause a reload.
void ProfileStore::remember() {
    seenStore_ = &engine::prefs();
    seenWrites_ = engine::prefs().writes();
}

model::Profile& ProfileStore::loaded() {
    const engine::KeyValueStore& store = engine::prefs();
    if (!held_ || seenStore_ != &store || seenWrites_ != store.writes()) reload();
    return *held_;
}

void ProfileStore::writeBack(model::Profile& p) {
    engine::KeyValueStore& store = engine::prefs();
    for (const model::Profile::Write& w : p.takeWrites()) {
        // A write without a value means the key is to be removed, not stored as empty.
        if (!w.value) {
            store.deleteKey(w.name);
        } else if (const int* i = std::get_if<int>(&*w.value)) {
            store.setInt(w.name, *i);
        } else if (const float* f = std::get_if<float>(&*w.value)) {
            store.setFloat(w.name, *f);
        } else {
            store.setString(w.name, std::get<std::string>(*w.value));
        }
    }
    remember();
}

const model::Profile& ProfileStore::get() {
    return loaded();
}

void ProfileStore::reload() {
    const engine::KeyValueStore& store = engine::prefs();
    held_ = model::Profile::load(
        [&store](const std::string& name) -> std::optional<model::ProfileValue> {
            std::optional<engine::StoreValue> v = store.get(name);
            if (!v) return std::nullopt;
            return std::visit([](auto&& x) { return model::ProfileValue(x); }, *v);
        });
    remember();
}

model::ProfileChanges ProfileStore::change(
    const std::function<model::ProfileChanges(model::Profile&)>& f) {
    model::Profile& p = loaded();
    const model::ProfileChanges changed = f(p);
    writeBack(p);
    return changed;
}

bool ProfileStore::flush() {
    writeBack(loaded());
    return engine::prefs().save();
}

void ProfileStore::writeStoredKey(const std::string& key, const engine::StoreValue& v) {
    // The profile's waiting writes go in first: the reload below replaces the held copy, and they
    // would be lost with it.
    writeBack(loaded());
    engine::KeyValueStore& store = engine::prefs();
    std::visit(
        [&](auto&& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, int>)
                store.setInt(key, x);
            else if constexpr (std::is_same_v<T, float>)
                store.setFloat(key, x);
            else
                store.setString(key, x);
        },
        v);
    // The key was written past the held profile, so the profile is read again before the save.
    reload();
    flush();
}

std::vector<std::pair<std::string, engine::StoreValue>> storedEntries() {
    return engine::prefs().all();
}

engine::KeyValueStore::Condition storeCondition() {
    return engine::prefs().condition();
}

}  // namespace game
