// The landing preview on the board: the cells a drop would fill as an outlined shell in the
// piece's colour when the drop is valid, a white-edged red cross on each when it is refused (the
// two differ by shape, so no palette can make them alike), and a glow through every line it
// would clear.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"
#include "game/board/cell_array.h"
#include "game/model/preview.h"

class LandingGhost {
  public:
    // Shows the preview over the board's cell objects; pieceColour tints a valid landing.
    void show(const model::DropPreview& preview, const std::vector<engine::Handle>* cells,
              int boardSize, glm::vec4 pieceColour);
    void hide();

  private:
    // A pooled cube, made on first use and kept (hidden) for the next drag.
    engine::GameObject* cube(size_t i);
    std::vector<engine::Handle> pool_;
    size_t shown_ = 0;
};
