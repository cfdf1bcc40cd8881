// The one game in progress and its event queue, for every component of the game, and the
// pump that hands the events to whoever listens, once a frame.
#pragma once

#include <functional>
#include <string>

#include "engine/object.h"
#include "game/core/profile_store.h"
#include "game/model/events.h"
#include "game/model/saved_game.h"
#include "game/model/session.h"

namespace game {

// The session: one owner of every fact of the game (board, mode, scores, offers, power-ups).
// It lives for the whole run, like the class-wide fields; a new scene keeps its mode, size and
// run-wide counters and starts with an empty board (newScene).
model::Session& session();
void newScene();

model::EventQueue& events();

// What the game's components play on: the session, its event queue and the player's profile.
// The run owns the one context and it outlives every scene; the scene hands it to the components it
// builds (their `ctx`), and one made outside a scene, as in a test, starts with the run's.
struct Context {
    model::Session& session;
    model::EventQueue& events;
    ProfileStore& profile;
};
Context& context();
// Raises an analytics event: it is delivered with the others, in order, none lost.
void raiseAnalytics(const std::string& name);

// Requests to whoever owns the screens (the scene), delivered with the other events: what sits
// below the scene asks, and never calls it.
void askPlay(bool colourMode);
void askPlaySequence(bool colourSequence);
void askScreen(model::Screen screen);
// Tells the player something on screen; untell takes it back if it still shows under the title.
void tell(const std::string& title, const std::string& text);
void untell(const std::string& title);

// Calls fn for every event delivered while the owner's object exists.
void listen(const engine::Component& owner, std::function<void(const model::Event&)> fn);
// Delivers every pending event to every listener (the pump's job; tests may call it).
void deliverEvents();

// The engine's key-value store as the saved game sees it.
model::KeyValues& storedKeys();

// What the player is told on the play screen about a saved game that was set aside; empty when
// nothing happened. Lives for the run.
std::string& savedGameNotice();
// The line the play screen shows about saving: the notice above, else what the store could not
// do at open; empty when all is well.
std::string playScreenNotice();

// On "Script": delivers the events of each frame after its updates and routines.
class EventPump : public engine::Behaviour<EventPump> {
  public:
    void lateUpdate() override { deliverEvents(); }
};

}  // namespace game
