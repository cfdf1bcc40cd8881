/*
 * Smooths numbers and angles towards targets and looks up sines. The smoothing functions write
 * back through their first argument, so the caller holds the state between frames. awake must have
 * filled the table before the lookups are of use; the angle functions first shift their angles by
 * whole turns to find the short way, then step.
 */
#include "game/camera/h_math.h"

#include <algorithm>

#include "engine/time.h"

namespace {
float frameTime() {
    return engine::time().deltaTime;
}
}  // namespace

void H_math::awake() {
    auto& table = sincostable.get();
    for (int i = 0; i < 360; ++i) table[size_t(i)] = std::sin(float(i) * 0.017453292f);
}

// For -30.7 the wrap changes nothing, truncation gives -30 and adding 360 picks entry 330, which
// is about -0.5.
float H_math::tableAt(float degrees) {
    // Wrapping in double before the truncation is exact and gives the same entry as truncating
    // first, but never converts an out-of-range value to int.
    const double wrapped = std::fmod(double(degrees), 360.0);
    if (std::isnan(wrapped)) return sincostable.get()[0];
    int i = int(std::trunc(wrapped)) % 360;
    if (i < 0) i += 360;
    return sincostable.get()[size_t(i)];
}

void H_math::Limit(float& Value, float min, float max) {
    if (Value < min)
        Value = min;
    else if (Value > max)
        Value = max;
}

float H_math::GRADsin(float corner) {
    return tableAt(corner);
}
float H_math::GRADcos(float corner) {
    return tableAt(corner + 90.0f);
}
float H_math::RADsin(float corner) {
    // The conversion can land just under a whole degree, and truncation then picks the entry
    // below.
    return tableAt(corner / 3.1415927f * 180.0f);
}
float H_math::RADcos(float corner) {
    return tableAt(corner / 3.1415927f * 180.0f + 90.0f);
}

float H_math::FindDistance3D(glm::vec3 p1, glm::vec3 p2) {
    return std::sqrt(FindDistance3D_opt(p1, p2));
}
float H_math::FindDistance2D(glm::vec2 p1, glm::vec2 p2) {
    return std::sqrt(FindDistance2D_opt(p1, p2));
}
float H_math::FindDistance3D_opt(glm::vec3 p1, glm::vec3 p2) {
    const glm::vec3 d = p2 - p1;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
float H_math::FindDistance2D_opt(glm::vec2 p1, glm::vec2 p2) {
    const glm::vec2 d = p2 - p1;
    return d.x * d.x + d.y * d.y;
}

void H_math::RotPointInLocalSpace(float& localX, float& localY, float rot) {
    const float s = std::sin(rot), c = std::cos(rot);
    // Both results need the old pair, hence the copies. A positive rot turns (1, 0) towards
    // negative y: a quarter turn gives (0, -1).
    const float x = localX, y = localY;
    localX = c * x + s * y;
    localY = c * y - s * x;
}

void H_math::RotPointInLocalSpace_optSinCos(float& localX, float& localY, float rot) {
    const float s = RADsin(rot), c = RADcos(rot);
    const float x = localX, y = localY;
    localX = c * x + s * y;
    localY = c * y - s * x;
}

namespace {
void angularFlow(float& who, float to, int mul, int div, float turn, float half) {
    // In degrees, with who 350 and to 10, to becomes 370 and who climbs 20. With who 10 and to
    // 350, to becomes 710 and who is raised to 730, so it falls 20.
    to = hmath::raiseTurns(to, turn, turn, [&](float v) { return v < turn; });
    if (who > turn) who = hmath::lowerTurns(who, turn, turn, [&](float v) { return v > turn; });
    who = hmath::raiseTurns(who, turn, to - half, [&](float v) { return to - v > half; });
    H_math::Flow(who, to, mul, div);
}

float normalisedTurn(float v, float turn) {
    v = hmath::raiseTurns(v, turn, 0.0f, [](float x) { return x < 0.0f; });
    // Comes after the raise, because a tiny negative angle plus a turn can round to exactly one
    // turn, which has to become 0.
    return hmath::lowerTurns(v, turn, turn, [&](float x) { return x >= turn; });
}
}  // namespace

void H_math::AngularFlow_RAD(float& who, float to, int mul, int div) {
    angularFlow(who, to, mul, div, PI2, PI);
}

void H_math::AngularFlow_GRAD(float& who, float to, int mul, int div) {
    angularFlow(who, to, mul, div, 360.0f, 180.0f);
}

float H_math::AngularInterpol_RAD_noTimeFactor(float& who, float to, float noTimeFactor) {
    const float turn = PI2, half = PI;
    who = normalisedTurn(who, turn);
    to = normalisedTurn(to, turn);
    const auto snap = [&] {
        who = to;
        return 0.0f;
    };
    float d = to - who;
    if (!(std::fabs(d) < half)) {
        // who 6.0 and to 0.2 differ by -5.8, but with a turn added the gap is about 0.48, so the
        // step goes forward across 0.
        if (std::fabs(to + turn - who) < half)
            d = to + turn - who;
        else if (std::fabs(to - turn - who) < half)
            d = to - turn - who;
        else
            return snap();
    }
    float step = noTimeFactor;
    if (d < 0.0f) {
        if (d + step >= 0.0f) return snap();
        step = -step;
    } else if (d - step <= 0.0f) {
        return snap();
    }
    // A zero step snaps too, so a return of 0 means that who now equals the target.
    if (step == 0.0f) return snap();
    who += step;
    return step;
}

void H_math::AngularInterpol_RAD(float& who, float to, float stepAutoTF) {
    AngularInterpol_RAD_noTimeFactor(who, to, frameTime() * stepAutoTF);
}

void H_math::Flow(float& who, float to, int mul, int div) {
    // Settles on the target when div is mul + 1; div must not be 0. From 0 to 100 with mul 9, div
    // 10 and a frame of 0.02 s, who moves by (10 - 0) * 0.2 = 2.
    who = who + frameTime() * ((who * float(mul) + to) / float(div) - who) * 10.0f;
}

void H_math::Flow(glm::vec3& who, glm::vec3 to, int mul, int div) {
    Flow(who.x, to.x, mul, div);
    Flow(who.y, to.y, mul, div);
    Flow(who.z, to.z, mul, div);
}

void H_math::Flow(glm::vec2& who, glm::vec2 to, int mul, int div) {
    Flow(who.x, to.x, mul, div);
    Flow(who.y, to.y, mul, div);
}

void H_math::FlowNoTimeFactor(float& who, float to, int mul, int div) {
    // The numbers from Flow's example move who by 10 per call here, however long the frame.
    who = (who * float(mul) + to) / float(div);
}

void H_math::Fade(float& who, float to, float StepAutoTF) {
    const float step = frameTime() * StepAutoTF;
    // min and max stop at the target: 0.95 towards 1 with a step of 0.15 gives 1, not 1.1.
    if (who < to)
        who = std::min(to, who + step);
    else if (who > to)
        who = std::max(to, who - step);
}
