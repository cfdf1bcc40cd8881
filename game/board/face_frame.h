// Bands drawn around the rim of a board face: the colour of each face in colour mode, and the
// mark on the face that takes pieces. They sit just outside the board's surface, so a band never
// tints the cubes of another face.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/object.h"

namespace face_frame {

// Where face 1..6 of a board of `size` lies: the centre of its outermost cells, the direction out
// of the board, and the turn that lays an object's local xy plane onto the face.
struct Pose {
    glm::vec3 centre;
    glm::vec3 outward;
    glm::vec3 turn;
};
Pose poseOf(int face, int size);

// Four bars on the rim of a square of side `extent` in the local xy plane of `root`, `width`
// wide and `thick` deep, at local depth `z`.
void addBars(engine::GameObject& root, float extent, float width, float thick, float z,
             glm::vec4 colour);
// Widens or narrows the bars that addBars made.
void setBarWidth(engine::GameObject& root, float extent, float width);

}  // namespace face_frame
