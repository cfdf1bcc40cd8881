// Power-ups. For now the state that scoring and the keyboard use, kept in the session.
#pragma once

#include "engine/object.h"
#include "game/core/game_state.h"

class Powerups : public engine::Behaviour<Powerups> {
  public:
    static int& scoreDoubler() { return game::session().powerups.scoreDoubler; }
    static int& doublePointCounter() { return game::session().powerups.doublePointCounter; }
    static bool& useChange() { return game::session().powerups.useChange; }
    static bool& useHammer() { return game::session().powerups.useHammer; }
    static bool& useDouble() { return game::session().powerups.useDouble; }
};
