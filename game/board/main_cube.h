// One cell of the board: the picture of one cell of the model. It hides its box while the model
// says it holds a cube; the cube itself is the cell's first child.
#pragma once

#include <glm/vec3.hpp>

#include "engine/object.h"
#include "engine/render.h"

class MainCube : public engine::Behaviour<MainCube> {
  public:
    bool locked = false;  // its cube came from a drop or a restore, not carried by a growth
    int childCountToDisableRender = 0;

    void awake() override;
    void update() override;

    // The cell's place on the board, set by the builder.
    void setPosition(glm::ivec3 p) { position_ = p; }
    glm::ivec3 position() const { return position_; }
    // The model holds a cube at this cell.
    bool isOcuupied() const;

    // The placed state (locked) and the free state, as the drawing shows them.
    void setPlaced();
    void setFree();
    void showDrawing(bool shown);
    bool drawingShown() const;

  private:
    glm::ivec3 position_{0};
    engine::Ref<engine::MeshRenderer> renderer_;
};
