// The player's profile as the store holds it: loaded from the store, every change written
// straight back to it (visible to every reader at once, as a store write is), and the one flush
// that makes the store durable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/store.h"
#include "game/model/profile.h"

namespace game {

// The one owner of the profile the game plays with; the run holds one (profileStore()) and hands
// it to the components through their context.
class ProfileStore {
  public:
    // Loaded at first use and again by reload(); reads never reach the store, unless it was
    // written around the profile since (the saved game's keys, a test, a new store).
    const model::Profile& get();
    // Reads the profile afresh from the store: a new scene, or the store was written around it.
    void reload();

    // Every change of the profile goes through here; what it changed is put into the store.
    model::ProfileChanges change(const std::function<model::ProfileChanges(model::Profile&)>& f);
    model::ProfileChanges set(model::ProfileKey k, model::ProfileValue v) {
        return change([&](model::Profile& p) { return p.set(k, std::move(v)); });
    }

    // A key written as a hand-edited store would hold it (any key, any type), saved at once; the
    // profile reads it at once, as the rest of the game does.
    void writeStoredKey(const std::string& key, const engine::StoreValue& v);

    // The one save of the store: the profile's changes and the saved game's, in one commit.
    // False (and the changes stay pending for the next one) when it could not be written.
    bool flush();

  private:
    model::Profile& loaded();
    void writeBack(model::Profile& p);
    void remember();

    std::optional<model::Profile> held_;
    // The store and its write count as the profile last saw them, so a write around it has the
    // profile read again once, not every frame.
    const engine::KeyValueStore* seenStore_ = nullptr;
    uint64_t seenWrites_ = 0;
};

// The run's profile, owned beside the session by the game state (game_state.cpp).
ProfileStore& profileStore();

// For what is no component (helpers, the app, tests): the run's profile, as above.
inline const model::Profile& profile() {
    return profileStore().get();
}
inline void loadProfile() {
    profileStore().reload();
}
inline model::ProfileChanges changeProfile(
    const std::function<model::ProfileChanges(model::Profile&)>& f) {
    return profileStore().change(f);
}
inline model::ProfileChanges setProfile(model::ProfileKey k, model::ProfileValue v) {
    return profileStore().set(k, std::move(v));
}
inline void writeStoredKey(const std::string& key, const engine::StoreValue& v) {
    profileStore().writeStoredKey(key, v);
}
inline bool flushStore() {
    return profileStore().flush();
}

// Everything the store holds, sorted by key, for a dump or a recording.
std::vector<std::pair<std::string, engine::StoreValue>> storedEntries();
// How the store came up at open.
engine::KeyValueStore::Condition storeCondition();

}  // namespace game
