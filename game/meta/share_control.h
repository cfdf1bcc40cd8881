// Score sharing. For now only the score it would share: the running game's.
#pragma once

#include "engine/class_wide.h"
#include "engine/object.h"
#include "game/core/game_state.h"

class ShareControl : public engine::Behaviour<ShareControl> {
  public:
    static float score() { return game::session().modeScore(); }
    static inline engine::ClassWide<bool> twitShare{false};
};
