/*
 * Enabled cameras keep a handle to themselves in one shared list, and the static lookups walk it
 * to pick a camera by depth or by tag. Both matrices are computed afresh on each call from the
 * transform, the lens fields and the input's screen size, and the two screen conversions go
 * through their product, one forwards and one inverted.
 */
#include "engine/camera.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"

namespace engine {

namespace {
// Enabled cameras in the order they were enabled. Engine-wide; cameras remove themselves.
std::vector<Handle>& enabledCameras() {
    static std::vector<Handle> v;
    return v;
}
Camera* cameraOf(const Handle& h) {
    GameObject* o = h.get();
    return o ? o->getComponent<Camera>() : nullptr;
}
}  // namespace

void Camera::onEnable() {
    auto& v = enabledCameras();
    std::erase_if(v, [](const Handle& h) { return !h; });
    v.push_back(handle());
}

void Camera::onDisable() {
    auto& v = enabledCameras();
    const Handle me = handle();
    std::erase_if(v, [&](const Handle& h) { return !h || h == me; });
}

float Camera::aspect() const {
    const auto& in = input();
    // The floor of 1 avoids a division by zero while the height is 0; 1920 by 1080 gives about
    // 1.78.
    return static_cast<float>(in.screenWidth()) /
           static_cast<float>(std::max(1, in.screenHeight()));
}

glm::mat4 Camera::viewMatrix() const {
    const glm::vec3 eye = transform().position();
    return glm::lookAtLH(eye, eye + transform().forward(), transform().up());
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Ray Camera::screenPointToRay(glm::vec2 px) const {
    const auto& in = input();
    const float x = 2.0f * px.x / static_cast<float>(in.screenWidth()) - 1.0f;
    const float y = 2.0f * px.y / static_cast<float>(in.screenHeight()) - 1.0f;
    const glm::mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    // In this clip space the near plane is at z = -1 and the far plane at +1, so the ray starts on
    // the near plane, not at the eye.
    glm::vec4 n = inv * glm::vec4(x, y, -1.0f, 1.0f);
    glm::vec4 f = inv * glm::vec4(x, y, 1.0f, 1.0f);
    n /= n.w;
    f /= f.w;
    Ray r;
    r.origin = glm::vec3(n);
    r.direction = glm::normalize(glm::vec3(f) - glm::vec3(n));
    return r;
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 w) const {
    const auto& in = input();
    const glm::vec4 clip = projectionMatrix() * viewMatrix() * glm::vec4(w, 1.0f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Distance along the view axis in world units, negative for a point behind the camera.
    const float depthAlong = glm::dot(w - transform().position(), transform().forward());
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(in.screenWidth()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(in.screenHeight()), depthAlong};
}

Camera* Camera::current() {
    Camera* best = nullptr;
    for (const auto& h : enabledCameras()) {
        Camera* c = cameraOf(h);
        // With >= a later entry wins a tie in depth.
        if (c && c->isActiveAndEnabled() && (!best || c->depth >= best->depth)) best = c;
    }
    return best;
}

Camera* Camera::main() {
    Camera* tagged = nullptr;
    for (const auto& h : enabledCameras()) {
        Camera* c = cameraOf(h);
        // Depth is not compared here: the tagged camera enabled last wins.
        if (c && c->isActiveAndEnabled() && c->gameObject().tag == "MainCamera") tagged = c;
    }
    return tagged ? tagged : current();
}

}  // namespace engine
