#include "game/core/profile_store.h"

#include <optional>

#include "engine/class_wide.h"

namespace game {

namespace {

engine::ClassWide<std::optional<model::Profile>>& held() {
    static engine::ClassWide<std::optional<model::Profile>> p{std::nullopt};
    return p;
}
// The store and its write count as the profile last saw them: a write around the profile (the
// saved game's keys, a test, a new store) has it read again, once, not every frame.
struct Seen {
    const engine::KeyValueStore* store = nullptr;
    uint64_t writes = 0;
};
engine::ClassWide<Seen>& seen() {
    static engine::ClassWide<Seen> s{Seen{}};
    return s;
}
void remember() {
    seen() = Seen{&engine::prefs(), engine::prefs().writes()};
}

model::Profile& loaded() {
    const engine::KeyValueStore& store = engine::prefs();
    if (!held()->has_value() || seen()->store != &store || seen()->writes != store.writes())
        loadProfile();
    return *held().get();
}

void writeBack(model::Profile& p) {
    engine::KeyValueStore& store = engine::prefs();
    for (const model::Profile::Write& w : p.takeWrites()) {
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

}  // namespace

const model::Profile& profile() {
    return loaded();
}

void loadProfile() {
    const engine::KeyValueStore& store = engine::prefs();
    held() = model::Profile::load(
        [&store](const std::string& name) -> std::optional<model::ProfileValue> {
            std::optional<engine::StoreValue> v = store.get(name);
            if (!v) return std::nullopt;
            return std::visit([](auto&& x) { return model::ProfileValue(x); }, *v);
        });
    remember();
}

model::ProfileChanges changeProfile(
    const std::function<model::ProfileChanges(model::Profile&)>& f) {
    model::Profile& p = loaded();
    const model::ProfileChanges changed = f(p);
    writeBack(p);
    return changed;
}

bool flushStore() {
    writeBack(loaded());
    return engine::prefs().save();
}

void writeStoredKey(const std::string& key, const engine::StoreValue& v) {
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
    loadProfile();
    flushStore();
}

std::vector<std::pair<std::string, engine::StoreValue>> storedEntries() {
    return engine::prefs().all();
}

engine::KeyValueStore::Condition storeCondition() {
    return engine::prefs().condition();
}

}  // namespace game
