/*
 * Finds the ways a pattern can lie on a face by turning it as each sample camera view would.
 * faceOf picks the face and angles for a view, offsetsOf turns the cells, toGrid flattens them
 * onto the face, and onFace trims the results and keeps the distinct ones. The views must reach
 * every band orientationFor tells apart, or the footprints of that band would be missing.
 */
#include "game/model/footprints.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/euler_angles.hpp>

namespace footprints {

namespace {
// Snaps to a whole degree when within 0.0001, so rounding noise cannot push an angle across a
// limit in orientationFor. -90 becomes 270, and 359.99999 snaps to 360 and then wraps to 0.
float wrapDegrees(float d) {
    double v = std::fmod(static_cast<double>(d), 360.0);
    if (v < 0) v += 360.0;
    const double r = std::round(v);
    if (std::abs(v - r) < 1e-4) v = r;
    if (v >= 360.0) v -= 360.0;
    return static_cast<float>(v + 0.0);  // never -0
}
}  // namespace

glm::quat rotationOf(glm::vec3 d) {
    const glm::vec3 r = glm::radians(d);
    return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

// Takes the angles out in the order rotationOf combines them. The pitch comes out between -90 and
// 90 before wrapping, so angles set past the pole read back differently: pitch 120, heading 0
// returns as pitch 60, heading 180, roll 180.
glm::vec3 anglesOf(glm::quat q) {
    float yaw = 0, pitch = 0, roll = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
    return {wrapDegrees(glm::degrees(pitch)), wrapDegrees(glm::degrees(yaw)),
            wrapDegrees(glm::degrees(roll))};
}

// Pitch is tested first, so heading chooses the face only outside the two steep bands. Headings
// below 45 or from 315 up keep the default, face 1.
Orientation orientationFor(float pitch, float yaw) {
    Orientation o{1, {0, 0, 0}};
    bool corrections = false;
    if (pitch >= 270 && pitch <= 315) {
        o = {6, {-90, 0, 0}};
        corrections = true;
    } else if (pitch >= 45 && pitch <= 90) {
        o = {5, {90, 0, 0}};
        corrections = true;
    } else if (yaw >= 45 && yaw < 135) {
        o = {4, {0, 90, 0}};
    } else if (yaw >= 135 && yaw < 225) {
        o = {2, {0, 180, 0}};
    } else if (yaw >= 225 && yaw < 315) {
        o = {3, {0, 270, 0}};
    }
    // On the top and bottom the heading leaves the face alone and only spins the piece: heading
    // 270 on face 5 gives (90, -90, 0).
    if (corrections) {
        // Three independent tests; at exactly 135 or 225 two of them add up.
        if (yaw >= 45 && yaw <= 135) o.euler.y += 90;
        if (yaw >= 225 && yaw <= 315) o.euler.y -= 90;
        if (yaw >= 135 && yaw <= 225) o.euler.y += 180;
    }
    return o;
}

std::vector<glm::ivec3> offsetsOf(const std::vector<glm::ivec2>& cells, glm::vec3 euler) {
    const glm::quat rot = rotationOf(euler);
    std::vector<glm::ivec3> out;
    out.reserve(cells.size());
    // A cell starts at x = column, y = -row, z = 0. Turned by yaw 90, cell (0, 2) lands on (0, 0,
    // -2); rounding removes the rotation's float error.
    for (const glm::ivec2 rc : cells)
        out.push_back(glm::ivec3(glm::round(rot * glm::vec3(float(rc.y), -float(rc.x), 0.0f))));
    return out;
}

const std::vector<View>& views() {
    static const std::vector<View> v = [] {
        std::vector<View> out;
        // Upright views, and the same views with the camera over the pole: pitch 180 - p and
        // heading + 180 look the same way, rolled half a turn.
        const float side[4] = {10, 90, 180, 270};
        // Pitch 20 reaches the four sides, 60 the top and 300 the bottom.
        for (float y : side) out.push_back({20, y, false});
        for (float y : side) out.push_back({60, y, false});
        for (float y : side) out.push_back({300, y, false});
        const size_t upright = out.size();
        // The bound is fixed beforehand because the loop appends to the list it reads, and the
        // view is copied since an append may move the storage.
        for (size_t i = 0; i < upright; ++i) {
            const View u = out[i];
            const float p = u.pitch < 180 ? 180 - u.pitch : 540 - u.pitch;
            out.push_back({p, std::fmod(u.yaw + 180.0f, 360.0f), true});
        }
        return out;
    }();
    return v;
}

int faceOf(const View& v, glm::vec3* euler) {
    // The placement reads the holder's angles back, as the engine reports them.
    const glm::vec3 read = anglesOf(rotationOf({v.pitch, v.yaw, 0}));
    const auto o = orientationFor(read.x, read.y);
    // A flipped view lands on the same face as its upright partner: pitch 120, heading 270 reads
    // back as 60 and 90. Only the added half turn of roll tells them apart.
    if (euler) *euler = o.euler + glm::vec3(0, 0, v.flipped ? 180.0f : 0.0f);
    return o.face;
}

namespace {
// (row, column) in the face grid of a world offset from the piece's root.
glm::ivec2 toGrid(int face, glm::ivec3 d) {
    switch (face) {
        case 1:
        case 2:
            return {-d.y, d.x};
        case 3:
        case 4:
            return {-d.y, d.z};
        default:
            return {d.x, d.z};
    }
}
}  // namespace

std::vector<Grid> onFace(int face, const std::string& pattern) {
    Grid g;
    for (const glm::ivec2 rc : shapes::cellsOf(pattern)) {
        if (static_cast<int>(g.size()) <= rc.x) g.resize(static_cast<size_t>(rc.x + 1));
        auto& row = g[static_cast<size_t>(rc.x)];
        // Rows may end up with different lengths, which the overload below allows for by asking
        // each row its size.
        if (static_cast<int>(row.size()) <= rc.y) row.resize(static_cast<size_t>(rc.y + 1), 0);
        row[static_cast<size_t>(rc.y)] = 1;
    }
    return onFace(face, g);
}

std::vector<Grid> onFace(int face, const Grid& pattern) {
    std::vector<Grid> out;
    std::vector<glm::ivec2> cells;
    for (size_t r = 0; r < pattern.size(); ++r)
        for (size_t c = 0; c < pattern[r].size(); ++c)
            if (pattern[r][c] == 1) cells.push_back({static_cast<int>(r), static_cast<int>(c)});
    for (const View& v : views()) {
        glm::vec3 euler;
        if (faceOf(v, &euler) != face) continue;
        std::vector<glm::ivec2> pts;
        for (const glm::ivec3 off : offsetsOf(cells, euler)) pts.push_back(toGrid(face, off));
        Grid g;
        // Offsets can be negative, so the lowest corner is moved to (0, 0): columns -2..0 become
        // 0..2. A pattern with no cells leaves the grid empty.
        if (!pts.empty()) {
            glm::ivec2 lo = pts[0], hi = pts[0];
            for (auto p : pts) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            g.assign(static_cast<size_t>(hi.x - lo.x + 1),
                     std::vector<int>(static_cast<size_t>(hi.y - lo.y + 1), 0));
            for (auto p : pts)
                g[static_cast<size_t>(p.x - lo.x)][static_cast<size_t>(p.y - lo.y)] = 1;
        }
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    }
    return out;
}

}  // namespace footprints
