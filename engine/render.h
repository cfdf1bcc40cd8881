// What gets drawn: materials and mesh renderers, and the renderer backend that draws a frame.
// The null renderer draws nothing; the real one comes with the window.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/object.h"

namespace engine {

class Engine;

struct Material {
    std::string name;
    glm::vec4 color{1.0f};
    std::string texture;  // "_MainTex"
    glm::vec2 textureOffset{0.0f};
    // Which faces of a cube draw their edge lines: bit k for the face whose normal is +x, -x,
    // +y, -y, +z, -z (k = 0..5). A glass board outlines its outer surface only; the lines of
    // the faces inside stay faint, or the grid of a big board tangles.
    unsigned edgeFaces = 0x3F;
    // Scales the lit colour, so cubes deep in a stack read darker than those on its surface.
    float tone = 1.0f;
    // How strongly a solid cube's dark rim is drawn (0 none, 1 full).
    float rim = 1.0f;
};

class MeshRenderer : public Behaviour<MeshRenderer> {
  public:
    enum class Mesh { Cube, Quad, Sphere };
    Mesh mesh = Mesh::Cube;
    // Drawn with alpha blending, after every opaque object.
    bool translucent = false;
    // Where something stands in front of it, it still shows faintly through: a piece in hand is
    // never lost inside the board.
    bool seeThrough = false;
    // Drawn at this scale of its object, about the object's centre; its colliders and children
    // keep the object's own. For looks only (a board opening outward).
    float drawScale = 1.0f;

    MeshRenderer() : material_(std::make_shared<Material>()) {}
    MeshRenderer(const MeshRenderer& o)
        : Behaviour(o),
          mesh(o.mesh),
          translucent(o.translucent),
          seeThrough(o.seeThrough),
          drawScale(o.drawScale),
          material_(o.material_) {}

    // The material shared with every renderer that was given the same one.
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<Material> m) {
        material_ = std::move(m);
        ownsMaterial_ = false;
    }
    // This renderer's own material: the first call copies the shared one, as changing the
    // colour of one cube must not recolour every cube.
    Material& material() {
        if (!ownsMaterial_) {
            material_ = std::make_shared<Material>(*material_);
            ownsMaterial_ = true;
        }
        return *material_;
    }
    const Material& currentMaterial() const { return *material_; }

  private:
    std::shared_ptr<Material> material_;
    bool ownsMaterial_ = false;
};

// The sprite drawn over the whole screen behind the 3D scene ("" : the camera's colour).
void setBackdrop(std::string spriteName);
const std::string& backdrop();

class Renderer {
  public:
    virtual ~Renderer() = default;
    // Draws the current frame of the engine's scene.
    virtual void render(Engine& engine) = 0;
    // Writes the last frame as a PNG; false when this renderer cannot.
    virtual bool screenshot(const std::string& /*path*/) { return false; }
};

class NullRenderer : public Renderer {
  public:
    void render(Engine&) override {}
};

}  // namespace engine
