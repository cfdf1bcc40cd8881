// Two animations without game logic: a scrolling texture and the spinning main-menu cube.
#pragma once

#include <glm/vec2.hpp>
#include <memory>

#include "engine/object.h"
#include "engine/render.h"

// Scrolls the main texture of the renderer on the same object.
class H_TexTranslating : public engine::Behaviour<H_TexTranslating> {
  public:
    glm::vec2 Speed{0.0f};  // offset change per second

    void awake() override;
    void update() override;

  private:
    glm::vec2 Offsetter{0.0f};
    // This object's own material, so other surfaces sharing the original do not scroll.
    std::shared_ptr<engine::Material> MyMtrl;
};

// Spins the object about its own forward axis.
class MainMenuCube : public engine::Behaviour<MainMenuCube> {
  public:
    float rotSpeed = 5.0f;  // degrees per second

    void awake() override;
    void update() override;
};
