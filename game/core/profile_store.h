// The player's profile as the store holds it: loaded from the store, every change written
// straight back to it (visible to every reader at once, as a store write is), and the one flush
// that makes the store durable.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/store.h"
#include "game/model/profile.h"

namespace game {

// Loaded at first use and again by loadProfile(); reads never reach the store.
const model::Profile& profile();
// Reads the profile afresh from the store: a new scene, or the store was written around it.
void loadProfile();

// Every change of the profile goes through here; what it changed is put into the store.
model::ProfileChanges changeProfile(const std::function<model::ProfileChanges(model::Profile&)>& f);
inline model::ProfileChanges setProfile(model::ProfileKey k, model::ProfileValue v) {
    return changeProfile([&](model::Profile& p) { return p.set(k, std::move(v)); });
}

// A key written as a hand-edited store would hold it (any key, any type), saved at once; the
// profile reads it at once, as the rest of the game does.
void writeStoredKey(const std::string& key, const engine::StoreValue& v);

// The one save of the store: the profile's changes and the saved game's, in one commit.
// False (and the changes stay pending for the next one) when it could not be written.
bool flushStore();

// Everything the store holds, sorted by key, for a dump or a recording.
std::vector<std::pair<std::string, engine::StoreValue>> storedEntries();
// How the store came up at open.
engine::KeyValueStore::Condition storeCondition();

}  // namespace game
