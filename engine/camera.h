// Cameras: a perspective view along the object's +Z, with screen-point rays for picking.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/object.h"
#include "engine/physics.h"

namespace engine {

class Camera : public Behaviour<Camera> {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    int depth = 0;  // the current camera is the enabled one with the highest depth

    void onEnable() override;
    void onDisable() override;

    // Width over height of the screen.
    float aspect() const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;
    // A ray from the camera through a screen point (pixels, bottom-left origin).
    Ray screenPointToRay(glm::vec2 pixels) const;
    // Screen pixels (bottom-left origin) of a world point; z is its depth in front of the camera.
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;

    // The camera that draws the game view: tagged "MainCamera" first, else the current one.
    static Camera* main();
    // The enabled camera with the highest depth (ties: the latest enabled).
    static Camera* current();
};

}  // namespace engine
