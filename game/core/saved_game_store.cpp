// The engine's key-value store as the saved game sees it.
#include <vector>

#include "engine/store.h"
#include "game/core/game_state.h"

namespace game {

namespace {

// Asks for engine::prefs() on every call and keeps no reference, so a replaced store is used at
// once. Writes made here go around ProfileStore, which sees the changed write count and reloads at
// its next read.
class PrefsKeys final : public model::KeyValues {
  public:
    int getInt(const std::string& k) override { return engine::prefs().getInt(k); }
    float getFloat(const std::string& k) override { return engine::prefs().getFloat(k); }
    std::string getString(const std::string& k) override { return engine::prefs().getString(k); }
    void setInt(const std::string& k, int v) override { engine::prefs().setInt(k, v); }
    void setFloat(const std::string& k, float v) override { engine::prefs().setFloat(k, v); }
    void setString(const std::string& k, const std::string& v) override {
        engine::prefs().setString(k, v);
    }
    Kind kind(const std::string& k) override {
        const auto v = engine::prefs().get(k);
        // A row that exists but cannot be read is told apart from one that is absent, so damage is
        // not taken for a game never saved.
        if (!v) return engine::prefs().unreadable(k) ? Kind::Unreadable : Kind::Missing;
        if (std::holds_alternative<int>(*v)) return Kind::Int;
        if (std::holds_alternative<float>(*v)) return Kind::Float;
        return Kind::String;
    }
    bool rowsMayBeMissing() override { return engine::prefs().rowsMayBeMissing(); }
    // Readable values keep their type, unreadable rows are kept as marked text, and keys with
    // neither are left out. An int 5 stays an int, while a damaged row becomes a string beginning
    // with "unreadable: ".
    std::string setAside(const std::string& label, const std::vector<std::string>& keys) override {
        std::vector<std::pair<std::string, engine::StoreValue>> entries;
        for (const auto& k : keys) {
            if (auto v = engine::prefs().get(k))
                entries.emplace_back(k, std::move(*v));
            else if (auto row = engine::prefs().unreadable(k))
                entries.emplace_back(k, "unreadable: " + *row);
        }
        return engine::prefs().setAside(label, entries).string();
    }
};

}  // namespace

model::KeyValues& storedKeys() {
    static PrefsKeys keys;
    return keys;
}

}  // namespace game
