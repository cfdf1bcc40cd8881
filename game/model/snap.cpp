/*
 * Finds where a held piece would land on a face. snapDrop takes the grip from the aim, rounds the
 * rest to the nearest root in the face's layer, and asks checkDrop about that root and its
 * neighbours within kSnapReach. A single nearest fit wins, a tie is refused as Ambiguous, and with
 * no fit the refusal is the one checkDrop gives at the nearest root. faceSurface gives the plane
 * on which a pointer ray becomes such an aim.
 */
#include "game/model/snap.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace model {

glm::ivec3 faceNormal(int face) {
    switch (face) {
        case 1:
            return {0, 0, -1};
        case 2:
            return {0, 0, 1};
        case 3:
            return {1, 0, 0};
        case 4:
            return {-1, 0, 0};
        case 5:
            return {0, 1, 0};
        case 6:
            return {0, -1, 0};
        default:
            return {0, 0, 0};
    }
}

// The half cell is signed, so it goes outward on either side: in the box snapDrop uses, n = 4
// gives 3.5 for face 3 and -3.5 for face 6.
float faceSurface(int n, int face) {
    const glm::ivec3 normal = faceNormal(face);
    const int k = faceCell(face, n, 0, 0);
    if (k < 0) return 0.0f;
    const glm::vec3 layer = cellPosition(n, k);
    return glm::dot(layer, glm::vec3(glm::abs(normal))) +
           0.5f * float(normal.x + normal.y + normal.z);
}

Snap snapDrop(const Session& s, const std::vector<glm::ivec3>& offsets, glm::vec3 aim,
              glm::vec3 grip, int colour, int face) {
    Snap out;
    const int n = s.size();
    const int k0 = faceCell(face, n, 0, 0);
    if (k0 < 0 || !validSize(n)) {
        out.drop.refusal = Refusal::Outside;
        return out;
    }
    const glm::vec3 along = glm::abs(glm::vec3(faceNormal(face)));
    const glm::vec3 across = glm::vec3(1.0f) - along;
    // Roots all stand in the face's own layer.
    const glm::vec3 layer = glm::vec3(cellPosition(n, k0)) * along;
    const glm::vec3 wanted = (aim - grip) * across;
    const glm::ivec3 nearest = glm::ivec3(glm::round(wanted) + layer);
    // Asked every frame of a drag: one list of positions serves every root tried.
    std::vector<glm::ivec3> at(offsets.size());
    auto positionsAt = [&](glm::ivec3 root) -> const std::vector<glm::ivec3>& {
        for (size_t i = 0; i < offsets.size(); ++i) at[i] = root + offsets[i];
        return at;
    };
    // Within reach on both axes only the nearest lattice root can be, and its neighbours when
    // the aim lies on a border between them.
    constexpr float kEdge = 1e-4f;
    float best = 0.0f;
    int fits = 0;  // fitting roots at the best distance
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            glm::ivec3 step{0};
            int axis = 0;
            // The first axis across the face takes i, the second j, and the normal's axis keeps 0,
            // so faces 1 and 2 step by (i, j, 0).
            for (int a = 0; a < 3; ++a)
                if (across[a] > 0.5f) step[a] = axis++ == 0 ? i : j;
            const glm::ivec3 root = nearest + step;
            // With 2.3 wanted on an axis, root 2 misses by 0.3 and root 3 by 0.7, out of reach;
            // with 2.5 both miss by 0.5 and both are tried.
            const glm::vec3 miss = (aim - (glm::vec3(root) + grip)) * across;
            if (std::max({std::fabs(miss.x), std::fabs(miss.y), std::fabs(miss.z)}) >
                kSnapReach + kEdge)
                continue;
            const Drop d = checkDrop(s, positionsAt(root), colour, face);
            if (d.refusal != Refusal::None) continue;
            const float dist = glm::dot(miss, miss);
            if (fits > 0 && dist > best + kEdge) continue;
            if (fits > 0 && dist >= best - kEdge) {
                ++fits;
                continue;
            }
            best = dist;
            fits = 1;
            out.root = root;
            out.drop = d;
        }
    if (fits != 1) {
        out.root = nearest;
        out.drop = fits > 1 ? Drop{{}, Refusal::Ambiguous}
                            : checkDrop(s, positionsAt(nearest), colour, face);
    }
    // Cells are unit cubes centred on whole positions, with y running down from 0: for n = 4, y
    // spans -3.5 to 0.5.
    const glm::vec3 lo(-0.5f, 0.5f - float(n), -0.5f), hi(float(n) - 0.5f, 0.5f, float(n) - 0.5f);
    out.overBoard = true;
    for (int a = 0; a < 3; ++a)
        if (across[a] > 0.5f && (aim[a] < lo[a] || aim[a] > hi[a])) out.overBoard = false;
    for (const glm::ivec3 p : positionsAt(out.root))
        if (insideBoard(n, p)) out.overBoard = true;
    return out;
}

}  // namespace model
