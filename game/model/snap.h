// Where a piece held by a pointer lands: a drop aimed close to a spot where the shape fits lands
// there, so a hand that is a little off is not punished; a clear miss, or a point as near to two
// fitting spots, is refused as before.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "game/model/rules.h"

namespace model {

// How far (in cells, along either axis of the face) an aim may lie from a fitting spot.
constexpr float kSnapReach = 0.5f;

// Outward unit normal of face 1..6 (see onFace); zero for another number.
glm::ivec3 faceNormal(int face);
// The coordinate, along the face's normal, of the face's outer surface on a board of size n.
float faceSurface(int n, int face);

struct Snap {
    // Where the piece's root stands: where it lands, else the position nearest the aim.
    glm::ivec3 root{0};
    Drop drop;  // the landing's cells, or the refusal at root
    // The aim lies over the face, or some cube at root inside the board: a refusal there is
    // a miss the player sees, not a piece let go of elsewhere.
    bool overBoard = false;
};

// The drop of a piece whose unit cubes stand at `offsets` from its root and which the pointer
// holds at `grip` from the root, aimed at `aim` (a point on the outer surface of `face`; only
// its two coordinates across the face count). The spot of a root is root + grip: the drop lands
// at the fitting root whose spot is nearest, if within kSnapReach on both axes and no other
// fitting spot is as near. colour and face as checkDrop.
Snap snapDrop(const Session& s, const std::vector<glm::ivec3>& offsets, glm::vec3 aim,
              glm::vec3 grip, int colour, int face);

}  // namespace model
