// The mark on the face the camera looks at, which is the face a piece from a slot lands on. On a
// colour board it widens that face's own band; on a normal board it draws a band of its own.
#pragma once

#include <glm/vec4.hpp>

#include "engine/object.h"
#include "game/core/game_state.h"

class FaceMarker : public engine::Behaviour<FaceMarker> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    glm::vec4 color{1.0f};                  // the band on a normal board, from the theme

    void update() override;
    // The face marked now, 0 while the board is not standing.
    int markedFace() const { return marked_; }

  private:
    void clear();
    engine::Handle band_;
    int marked_ = 0;
    int bandSize_ = 0;
    engine::Handle plate_;  // the colour plate widened
};
