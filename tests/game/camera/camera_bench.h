// A headless bench for the camera and input components: the pointer input and math table on
// "H_core", and cameras built with their options set before they wake.
#pragma once

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/input.h"
#include "game/camera/h_camera.h"
#include "game/camera/h_input.h"
#include "game/camera/h_math.h"

namespace camera_bench {

// Screen widths to pixels on the bench's 1080-pixel-wide screen.
inline glm::vec2 px(float x, float y) {
    return glm::vec2(x, y) * 1080.0f;
}

inline void makeCore() {
    engine::GameObject& core = engine::createObject("H_core");
    core.addComponent<H_math>();
    core.addComponent<H_input>();
}

// A camera object with a controller; `configure` runs before the controller wakes.
inline H_camera& makeCamera(const std::string& name, glm::vec3 position, glm::vec3 euler,
                            const std::function<void(H_camera&)>& configure) {
    auto& e = engine::Engine::current();
    e.beginConstruction();
    engine::GameObject& o = engine::createObject(name);
    o.transform().setPosition(position);
    o.transform().setEulerAngles(euler);
    o.addComponent<engine::Camera>();
    H_camera& c = o.addComponent<H_camera>();
    configure(c);
    e.endConstruction();
    return c;
}

// Angle between two rotations, in degrees.
inline float angleBetween(glm::quat a, glm::quat b) {
    const float d = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

}  // namespace camera_bench
