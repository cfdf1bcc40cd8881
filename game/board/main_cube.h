// One cell of the board: the picture of one cell of the model. It hides its box while the model
// says it holds a cube; the cube itself is the cell's first child.
#pragma once

#include <glm/vec3.hpp>

#include "engine/object.h"
#include "engine/render.h"
#include "game/core/game_state.h"

class MainCube : public engine::Behaviour<MainCube> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    bool locked = false;  // its cube came from a drop or a restore, not carried by a growth
    int childCountToDisableRender = 0;

    void awake() override;
    void update() override;

    // The cell's place on a board of `boardSize`, set by the builder: it outlines the faces of
    // its box that lie on the board's surface, and shades its cube by how deep it lies.
    void setPosition(glm::ivec3 p, int boardSize = 0);
    glm::ivec3 position() const { return position_; }
    // The model holds a cube at this cell.
    bool isOcuupied() const;

    // The placed state (locked) and the free state, as the drawing shows them.
    void setPlaced();
    void setFree();
    void showDrawing(bool shown);
    bool drawingShown() const;

    // How many layers lie between the cell and the board's surface (0: on the surface).
    int depth() const { return depth_; }

  private:
    void shadeCube(engine::GameObject& unit) const;
    glm::ivec3 position_{0};
    int depth_ = 0;
    engine::Handle shaded_;  // the cube last shaded, so each is shaded once
    engine::Ref<engine::MeshRenderer> renderer_;
};
