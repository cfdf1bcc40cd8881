// Numeric toolbox of the camera and input code: a one-degree sine table, frame-rate scaled
// smoothing (flow) and constant-speed approach (fade) of numbers and angles, and distances.
#pragma once

#include <array>
#include <cmath>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/class_wide.h"
#include "engine/object.h"

class H_math : public engine::Behaviour<H_math> {
  public:
    static inline engine::ClassWide<float> PI2{6.2831855f};
    static inline engine::ClassWide<float> PI{3.1415927f};

    // Fills the sine table; lookups made before the first component exists read 0.
    void awake() override;

    static void Limit(float& Value, float min, float max);

    // Whole-degree table lookups, truncated toward zero, no interpolation.
    static float RADsin(float corner);
    static float RADcos(float corner);
    static float GRADsin(float corner);
    static float GRADcos(float corner);

    static float FindDistance3D(glm::vec3 p1, glm::vec3 p2);
    static float FindDistance2D(glm::vec2 p1, glm::vec2 p2);
    static float FindDistance3D_opt(glm::vec3 p1, glm::vec3 p2);  // squared
    static float FindDistance2D_opt(glm::vec2 p1, glm::vec2 p2);  // squared

    static void RotPointInLocalSpace(float& localX, float& localY, float rot);
    static void RotPointInLocalSpace_optSinCos(float& localX, float& localY, float rot);

    // Flow toward an angle the short way round; `who` may end up beyond one turn.
    static void AngularFlow_RAD(float& who, float to, int mul, int div);
    static void AngularFlow_GRAD(float& who, float to, int mul, int div);
    // Moves `who` by a fixed step along the shorter arc and returns the signed step taken,
    // or 0 once it has snapped onto the target.
    static float AngularInterpol_RAD_noTimeFactor(float& who, float to, float noTimeFactor);
    static void AngularInterpol_RAD(float& who, float to, float stepAutoTF);

    // who += dt * ((who * mul + to) / div - who) * 10. Not clamped: a long frame overshoots.
    static void Flow(float& who, float to, int mul, int div);
    static void Flow(glm::vec3& who, glm::vec3 to, int mul, int div);
    static void Flow(glm::vec2& who, glm::vec2 to, int mul, int div);
    static void FlowNoTimeFactor(float& who, float to, int mul, int div);
    // Constant-speed approach that never passes the target.
    static void Fade(float& who, float to, float StepAutoTF);

  private:
    static float tableAt(float degrees);

    static inline engine::ClassWide<std::array<float, 360>> sincostable{};
};

// Whole-turn loops over angles (`while (keep(v)) v += turn`), as the camera code defines them.
// A value far beyond `bound` is first brought near in one step, and non-finite values are left
// alone, so a huge or corrupt angle cannot hang a frame. Results within a few turns are exactly
// those of the plain loop.
namespace hmath {

template <class Keep>
float raiseTurns(float v, float turn, float bound, Keep keepRaising) {
    if (!std::isfinite(v) || !std::isfinite(bound)) return v;
    const double gap = double(bound) - double(v);
    if (gap > 8.0 * turn) v = float(double(v) + (std::floor(gap / turn) - 2.0) * turn);
    for (int i = 0; i < 16 && keepRaising(v); ++i) v += turn;
    return v;
}

template <class Keep>
float lowerTurns(float v, float turn, float bound, Keep keepLowering) {
    if (!std::isfinite(v) || !std::isfinite(bound)) return v;
    const double gap = double(v) - double(bound);
    if (gap > 8.0 * turn) v = float(double(v) - (std::floor(gap / turn) - 2.0) * turn);
    for (int i = 0; i < 16 && keepLowering(v); ++i) v -= turn;
    return v;
}

}  // namespace hmath
