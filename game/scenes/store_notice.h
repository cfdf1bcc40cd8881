// The small line under the play screen's top bar that says when progress cannot be saved or a
// saved game was set aside; blank otherwise.
#pragma once

#include "engine/object.h"
#include "engine/ui.h"
#include "game/core/game_state.h"

class StoreNotice : public engine::Behaviour<StoreNotice> {
  public:
    void update() override {
        if (auto* l = getComponent<engine::Label>()) l->text = game::playScreenNotice();
    }
};
