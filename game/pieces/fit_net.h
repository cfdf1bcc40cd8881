// The fit map of one slot: a small net of the cube's six faces over the slot, each face marked
// when the slot's shape still fits there in a footprint a drop really leaves, and a mark of its
// own when it fits nowhere, so the player sees the end coming before the end check says so.
#pragma once

#include <array>

#include "engine/engine.h"
#include "engine/object.h"
#include "game/core/game_state.h"
#include "game/model/board.h"
#include "game/model/session.h"

class FitNet : public engine::Behaviour<FitNet> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    int slotIndex = 0;                      // 0..2, the slot's place in the session's offers

    void start() override;
    void update() override;

    // Net position (column, row) of face f = 1..6: the four sides in a row, top and bottom
    // above and below the first.
    static glm::ivec2 netCell(int face);
    unsigned shownFaces() const { return shownFaces_; }

  private:
    void build();
    std::array<engine::Handle, 6> fills_;
    std::array<engine::Handle, 6> frames_;
    engine::Handle nowhere_;
    engine::Handle net_;
    engine::Handle symbol_;  // the colour's symbol in the slot's corner, with colour help
    // What the net shows now; it is drawn again only when one of these changes.
    model::CellSet board_;
    int size_ = -1;
    bool colour_ = false;
    model::Offer offer_;
    int faceInView_ = 0;
    unsigned shownFaces_ = 0;
    bool visible_ = false;
};
