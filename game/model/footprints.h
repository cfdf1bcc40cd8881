// How a spawned piece is turned onto the face in view, and the footprints that turn leaves on
// each face: the face's orientation, the heading corrections on the top and bottom, and the
// upside-down flip, seen in the face grid of the end-of-game check.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/model/shapes.h"

namespace footprints {

using Grid = shapes::Grid;

// The face the camera holder's pitch and yaw (degrees, 0..360) look at, and the Euler angles
// (pitch, yaw, roll) a piece spawned for it gets before the upside-down turn.
struct Orientation {
    int face;
    glm::vec3 euler;
};
Orientation orientationFor(float pitch, float yaw);

// Euler angles in degrees (roll, then pitch, then yaw, about fixed axes) to a rotation and
// back; read back, each angle is in [0, 360).
glm::quat rotationOf(glm::vec3 degrees);
glm::vec3 anglesOf(glm::quat q);

// A camera view that turns spawned pieces onto a face.
struct View {
    float pitch, yaw;  // the holder's angles as set
    bool flipped;      // the camera is upside down at these angles
};

// Every kind of view: each face, each heading band of the top and bottom, upright and flipped.
const std::vector<View>& views();

// The face and the full Euler angles (flip included) a piece spawned in this view gets.
int faceOf(const View& v, glm::vec3* euler);

// World offsets from the root of the unit cubes of pattern cells (row, column) turned by euler.
std::vector<glm::ivec3> offsetsOf(const std::vector<glm::ivec2>& cells, glm::vec3 euler);

// Distinct footprints of `pattern` on `face`, each as a 0/1 grid (rows and columns of the face
// grid, trimmed to the footprint). Never empty for a face some view turns pieces onto.
std::vector<Grid> onFace(int face, const std::string& pattern);
// The same for a pattern already read into a 0/1 grid (row r, column c).
std::vector<Grid> onFace(int face, const Grid& pattern);

}  // namespace footprints
