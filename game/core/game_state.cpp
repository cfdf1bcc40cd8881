/*
 * Owns the run's session, profile store, event queue and listeners, and carries events from those
 * who ask to those who listen. The request functions only push an event; nothing happens until
 * deliverEvents drains the queue and offers each event to the listeners in the order they
 * registered. newScene assigns into the existing session, so the references held by the context go
 * on pointing at it.
 */
#include "game/core/game_state.h"

#include <vector>

#include "engine/class_wide.h"
#include "game/core/game_record_keeper.h"
#include "game/core/profile_store.h"

namespace game {

namespace {

engine::ClassWide<model::Session>& sessionStore() {
    static engine::ClassWide<model::Session> s{model::Session{}};
    return s;
}

// Class-wide like the session, so a test's reset starts it unloaded.
engine::ClassWide<ProfileStore>& profileOwner() {
    static engine::ClassWide<ProfileStore> p{ProfileStore{}};
    return p;
}

engine::ClassWide<model::EventQueue>& queue() {
    static engine::ClassWide<model::EventQueue> q{model::EventQueue{}};
    return q;
}

struct Listener {
    engine::Handle owner;
    std::function<void(const model::Event&)> fn;
};
engine::ClassWide<std::vector<Listener>>& listeners() {
    static engine::ClassWide<std::vector<Listener>> l{std::vector<Listener>{}};
    return l;
}

}  // namespace

model::Session& session() {
    return sessionStore().get();
}

// Whatever is not copied here falls back to its default. A new Session field that has to outlast a
// scene must be added to these copies.
void newScene() {
    model::Session& s = session();
    model::Session fresh;
    fresh.mode = s.mode;
    fresh.board = model::Board(s.size());
    fresh.scoreLog = s.scoreLog;
    fresh.sessionTime = s.sessionTime;
    fresh.logSessionControl = s.logSessionControl;
    // Power-up requests and doubled lines end with their scene: the lines left of a double go
    // with that mode's saved game, never into the next game.
    s = fresh;
    // Requests still waiting belong to the scene that is going; left in the queue, they would
    // reach the listeners of the next one.
    queue()->clear();
    forgetDailyGame();
    // The store may have been written around the profile (a test, another scene's script).
    profileStore().reload();
}

ProfileStore& profileStore() {
    return profileOwner().get();
}

model::EventQueue& events() {
    return queue().get();
}

// The references are bound at the first call and stay bound, so a new scene has to change these
// objects in place.
Context& context() {
    static Context c{session(), events(), profileStore()};
    return c;
}

void raiseAnalytics(const std::string& name) {
    events().push({model::EventType::Analytics, 0, 0, name});
}

// The flag travels as the second number, 1 for colour, while the first stays 0; askScreen uses the
// first number for its screen.
void askPlay(bool colourMode) {
    events().push(model::EventType::PlayAsked, 0, colourMode ? 1 : 0);
}
void askPlaySequence(bool colourSequence) {
    events().push(model::EventType::PlaySequenceAsked, 0, colourSequence ? 1 : 0);
}
void askScreen(model::Screen screen) {
    events().push(model::EventType::ScreenAsked, static_cast<int>(screen));
}
void tell(const std::string& title, const std::string& text) {
    events().push({model::EventType::TellAsked, 0, 0, title, text});
}
void untell(const std::string& title) {
    events().push({model::EventType::UntellAsked, 0, 0, title});
}

// Keeps a handle to the owner's object, not a pointer, so its end can be noticed at delivery.
// Duplicates are not checked: registering twice runs fn twice for each event.
void listen(const engine::Component& owner, std::function<void(const model::Event&)> fn) {
    listeners()->push_back({owner.gameObject().handle(), std::move(fn)});
}

void deliverEvents() {
    events().drain([](const model::Event& e) {
        // A listener may add listeners; index, not iterators.
        auto& ls = listeners().get();
        // The owner is looked up for every event, so a listener whose object went away during an
        // earlier event is passed over.
        for (size_t i = 0; i < ls.size(); ++i)
            if (ls[i].owner.get()) ls[i].fn(e);
    });
    // Dead listeners are removed only after the drain, because erasing inside the loop would shift
    // the entries it is counting through.
    std::erase_if(listeners().get(), [](const Listener& l) { return !l.owner.get(); });
}

std::string& savedGameNotice() {
    static engine::ClassWide<std::string> notice{std::string()};
    return notice.get();
}

// A notice about the saved game hides any message about the store, since only one line is shown.
std::string playScreenNotice() {
    if (!savedGameNotice().empty()) return savedGameNotice();
    switch (storeCondition()) {
        case engine::KeyValueStore::Condition::ReadOnly:
        case engine::KeyValueStore::Condition::MemoryOnly:
            return "Progress cannot be saved: the data folder is full or read-only.";
        case engine::KeyValueStore::Condition::InUse:
            return "Zentrel is already open: this copy plays without saving.";
        case engine::KeyValueStore::Condition::MovedAside:
            return "Saved data was damaged and set aside. Starting afresh.";
        case engine::KeyValueStore::Condition::Salvaged:
            return "Saved data was damaged and set aside; what could be read was kept.";
        case engine::KeyValueStore::Condition::RolledBack:
            return "The latest save was damaged and set aside; the one before it was restored.";
        // Named instead of a default case, so a compiler that warns about unhandled enum values
        // can point out a new condition.
        case engine::KeyValueStore::Condition::Fine:
            break;
    }
    return "";
}

}  // namespace game
