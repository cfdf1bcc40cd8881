// The footprints a shape can really take on each face of the board: the same turn the spawn
// gives a piece (the face's orientation, the heading corrections on the top and bottom, and the
// upside-down flip), seen in the face grid of the end-of-game check.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace footprints {

using Grid = std::vector<std::vector<int>>;

// A camera view that turns spawned pieces onto a face.
struct View {
    float pitch, yaw;  // the holder's angles as set
    bool flipped;      // the camera is upside down at these angles
};

// Every kind of view: each face, each heading band of the top and bottom, upright and flipped.
const std::vector<View>& views();

// The face and the full Euler angles (flip included) a piece spawned in this view gets.
int faceOf(const View& v, glm::vec3* euler);

// Distinct footprints of `pattern` on `face`, each as a 0/1 grid (rows and columns of the face
// grid, trimmed to the footprint). Never empty for a face some view turns pieces onto.
std::vector<Grid> onFace(int face, const std::string& pattern);
// The same for a pattern already read into a 0/1 grid (row r, column c).
std::vector<Grid> onFace(int face, const Grid& pattern);

}  // namespace footprints
