#include "game/camera/off_axis.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

namespace off_axis {

namespace {

// From this sine of the angle off an axis (42.8 degrees) on nothing is pushed: the push is zero
// well before the nearest axis changes (at 45), so the view never jumps, and the view play
// starts from (pitch 28, yaw 35: 43.6 off) is left as it was.
constexpr float kReach = 0.68f;

glm::vec3 nearestAxis(const glm::vec3& e) {
    const glm::vec3 m = glm::abs(e);
    const int i = m.x >= m.y && m.x >= m.z ? 0 : (m.y >= m.z ? 1 : 2);
    glm::vec3 a(0.0f);
    a[i] = e[i] < 0.0f ? -1.0f : 1.0f;
    return a;
}

}  // namespace

float angleFromAxes(const glm::vec3& eye) {
    const glm::vec3 e = glm::normalize(eye);
    return glm::degrees(std::acos(std::clamp(glm::dot(e, nearestAxis(e)), -1.0f, 1.0f)));
}

glm::quat turnFor(const glm::quat& holder, float pushDegrees) {
    const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
    if (pushDegrees <= 0.0f) return none;
    const glm::vec3 e = holder * glm::vec3(0.0f, 0.0f, -1.0f);  // from the centre to the eye
    const glm::vec3 a = nearestAxis(e);
    const glm::vec3 w = e - a * glm::dot(e, a);  // the eye's offset off the axis
    const float s = glm::length(w);
    if (s >= kReach) return none;
    // The push fades as (1 - x^2)^2, whose steepest slope is 1.54 at the axis's full push over
    // kReach; at 1 the view would stand still against the drag there, so it stays near 0.8.
    const float most = std::min(std::sin(glm::radians(pushDegrees)), 0.52f * kReach);
    const float x = s / kReach;
    const float fade = 1.0f - x * x;
    glm::vec3 lean = holder * glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f));
    lean = glm::normalize(lean - a * glm::dot(lean, a));
    const glm::vec3 moved = glm::normalize(a * glm::dot(e, a) + w + lean * (most * fade * fade));
    // The shortest turn from e to moved, as the quaternion half-way between them.
    const glm::vec3 c = glm::cross(e, moved);
    return glm::normalize(glm::quat(1.0f + glm::dot(e, moved), c.x, c.y, c.z));
}

glm::vec3 Keeper::keep(const glm::vec3& eye, float closest, float poleClosest,
                       const glm::vec3& lean) {
    const glm::vec3 e = glm::normalize(eye);
    const float moved =
        seen_ ? std::acos(std::clamp(glm::dot(e, last_), -1.0f, 1.0f)) : 0.0f;  // radians
    last_ = e;
    seen_ = true;
    const glm::vec3 a = nearestAxis(e);
    if (a.y != 0.0f) closest = std::max(closest, poleClosest);
    const float rim = glm::radians(closest), reach = 2.0f * rim;
    const float off = std::acos(std::clamp(glm::dot(e, a), -1.0f, 1.0f));
    if (closest <= 0.0f || off >= reach) {
        axis_ = side_ = glm::vec3(0.0f);
        return eye;
    }
    const auto square = [&](const glm::vec3& v) { return v - a * glm::dot(v, a); };
    const glm::vec3 w = square(e);
    const float s = glm::length(w);
    const bool held = axis_ == a;
    glm::vec3 want = s > 1e-6f ? w / s : held ? side_ : square(lean);
    if (glm::length(want) < 1e-6f) want = square(glm::vec3(a.z, a.x, a.y));  // any side will do
    want = glm::normalize(want);
    // Out from the rim at the axis to the eye itself at the edge, smoothly in between.
    const float r = std::sqrt(rim * rim + off * off * 0.75f);
    if (held) {
        // The side follows the eye's own motion, so it stands when the eye does: round the axis
        // at most 2.5 times as fast as the eye moves (half a turn round the axis needs about
        // that much of the way out), and faster only in the last quarter, so it has caught up at
        // the edge.
        const float edge = std::max(1.0f, 0.25f / std::max(1.0f - off / reach, 1.0f / 1024.0f));
        const float limit = 2.5f * moved / std::sin(r) * edge;
        const float by = std::atan2(glm::dot(glm::cross(side_, want), a), glm::dot(side_, want));
        if (std::fabs(by) > limit) {
            const float t = by > 0.0f ? limit : -limit;
            want = glm::normalize(side_ * std::cos(t) + glm::cross(a, side_) * std::sin(t));
        }
    }
    axis_ = a;
    side_ = want;
    return glm::normalize(a * std::cos(r) + side_ * std::sin(r));
}

glm::quat lookFrom(const glm::vec3& eye, const glm::quat& holder) {
    const glm::vec3 f = -glm::normalize(eye);
    const glm::vec3 right = holder * glm::vec3(1.0f, 0.0f, 0.0f);
    // Near the poles the holder's right, which a vertical drag never turns; lower down the level
    // right, so the board's upright edges stay upright on screen. The holder's right is level
    // itself (the orbit never rolls), so the two agree wherever the eye is not swung.
    const glm::vec3 held = glm::normalize(right - f * glm::dot(f, right));
    glm::vec3 level = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), f);
    const float up = std::fabs(f.y);
    const float t = std::clamp((up - 0.81f) / (0.95f - 0.81f), 0.0f, 1.0f);
    const float w = t * t * (3.0f - 2.0f * t);
    glm::vec3 r = held;
    if (w < 1.0f && glm::length(level) > 1e-4f) {
        level = glm::normalize(level);
        if (glm::dot(level, held) < 0.0f) level = -level;
        r = glm::normalize(level * (1.0f - w) + held * w);
    }
    return glm::normalize(glm::quat_cast(glm::mat3(r, glm::cross(f, r), f)));
}

}  // namespace off_axis
