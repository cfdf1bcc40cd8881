/*
 * Builds the cube, quad and sphere triangles, then turns the scene's object tree into instanced
 * draws. makeMeshes must run first, as it creates the buffers and vertex arrays that drawing
 * binds. For a frame, collect walks the tree and fills the widget list and three mesh lists;
 * drawMeshes sorts one such list, streams its instances into the shared meshInstanceVbo and draws
 * runs of equal mesh and texture.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <utility>

#include "engine/platform/gl_internal.h"

namespace engine::platform {

namespace {

struct Vertex {
    glm::vec3 pos, normal;
    glm::vec2 uv;
};

// GL keeps triangles that turn counter-clockwise on screen; in our left-handed world that is a
// triangle whose plain cross product points into the mesh.
void addTriangle(std::vector<Vertex>& out, Vertex a, Vertex b, Vertex c, glm::vec3 outward) {
    if (glm::dot(glm::cross(b.pos - a.pos, c.pos - a.pos), outward) > 0.0f) std::swap(b, c);
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

std::vector<Vertex> cubeVertices() {
    std::vector<Vertex> v;
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // u must be perpendicular to n. For n = (0, 1, 0) the second formula would give a zero
        // vector and a collapsed face, so the top and bottom take the X axis.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(-n.z, 0, n.x);
        const glm::vec3 w = glm::cross(n, u);
        auto corner = [&](float a, float b) {
            return Vertex{n * 0.5f + u * (a - 0.5f) + w * (b - 0.5f), n, {a, b}};
        };
        addTriangle(v, corner(0, 0), corner(1, 0), corner(1, 1), n);
        addTriangle(v, corner(0, 0), corner(1, 1), corner(0, 1), n);
    }
    return v;
}

std::vector<Vertex> sphereVertices() {
    std::vector<Vertex> v;
    const int rings = 16, segments = 24;
    auto at = [&](int r, int s) {
        const float theta = glm::pi<float>() * static_cast<float>(r) / rings;
        const float phi = 2.0f * glm::pi<float>() * static_cast<float>(s) / segments;
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                          std::sin(theta) * std::sin(phi));
        return Vertex{
            n * 0.5f, n, {static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings}};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // s + 1 reaches 24 and isn't wrapped to 0: the position is the same, but u ends at 1,
            // where wrapping would squeeze the texture backwards into the last strip.
            const Vertex a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            const glm::vec3 out = glm::normalize(a.pos + b.pos + c.pos + d.pos);
            // At the poles two corners of the patch coincide (a and d at the top, b and c at the
            // bottom), so the triangle without area is left out: 24 * (2 * 16 - 2) = 720 triangles
            // in all.
            if (r > 0) addTriangle(v, a, b, d, out);
            if (r + 1 < rings) addTriangle(v, b, c, d, out);
        }
    return v;
}

std::vector<Vertex> quadVertices() {
    // Faces -Z, towards a camera looking along +Z.
    const glm::vec3 n(0, 0, -1);
    auto corner = [&](float a, float b) { return Vertex{{a - 0.5f, b - 0.5f, 0.0f}, n, {a, b}}; };
    std::vector<Vertex> v;
    addTriangle(v, corner(0, 0), corner(1, 0), corner(1, 1), n);
    addTriangle(v, corner(0, 0), corner(1, 1), corner(0, 1), n);
    return v;
}

}  // namespace

void GlRenderer::Impl::makeMeshes() {
    glGenBuffers(1, &meshInstanceVbo);
    // In the order of the Mesh enum, since collect stores the enum's value as the index into
    // meshes.
    const std::vector<Vertex> geometry[kMeshKinds] = {cubeVertices(), quadVertices(),
                                                      sphereVertices()};
    static_assert(static_cast<int>(MeshRenderer::Mesh::Cube) == 0 &&
                  static_cast<int>(MeshRenderer::Mesh::Quad) == 1 &&
                  static_cast<int>(MeshRenderer::Mesh::Sphere) == 2);
    for (int k = 0; k < kMeshKinds; ++k) {
        MeshGeometry& g = meshes[k];
        g.count = static_cast<GLsizei>(geometry[k].size());
        g.cull = k != static_cast<int>(MeshRenderer::Mesh::Quad);  // quads are seen from both sides
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry[k].size() * sizeof(Vertex)),
                     geometry[k].data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        // glVertexAttribPointer records the buffer bound when it is called, so this switch has to
        // come between the mesh's attributes and the instance's.
        glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
        // A vec4 is 16 bytes, so the model matrix, which comes first, takes attributes 3 to 6, a
        // column each. Divisor 1 advances them per instance, not per vertex.
        for (GLuint a = 3; a < 3 + kInstanceVec4s; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(
                a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                reinterpret_cast<const void*>(static_cast<uintptr_t>(a - 3) * 16));
            glVertexAttribDivisor(a, 1);
        }
    }
}

void GlRenderer::Impl::collect(GameObject& o, const glm::mat4& view, bool decor) {
    // Returning before the children are visited hides the whole subtree.
    if (!o.activeSelf() || o.destroyPending()) return;
    decor = decor || o.decorative;
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* w = dynamic_cast<const Widget*>(c.get())) {
            widgets.push_back(w);
            continue;
        }
        auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
        if (!mr || o.layer == kUiLayer || mr->drawScale <= 0.0f) continue;
        const Material& m = mr->currentMaterial();
        MeshItem item;
        item.mesh = std::clamp(static_cast<int>(mr->mesh), 0, kMeshKinds - 1);
        // Without a texture, or when meshSprite gives null, the item keeps this one, the full
        // rectangle and params.z = 0. drawMeshes compares with whiteTex to pick the program.
        item.tex = whiteTex;
        item.inst.model = o.transform().localToWorld();
        if (mr->drawScale != 1.0f)
            item.inst.model = glm::scale(item.inst.model, glm::vec3(mr->drawScale));
        item.inst.color = m.color;
        item.inst.uvRect = glm::vec4(0, 0, 1, 1);
        item.inst.params = glm::vec4(m.textureOffset, 0, 0);
        TextureRef scratch;
        if (!m.texture.empty())
            if (const TextureRef* t = meshSprite(m.texture, scratch)) {
                item.tex = t->tex;
                item.inst.uvRect = t->uv;
                item.inst.params.z = 1.0f;
            }
        item.inst.look = glm::vec4(static_cast<float>(m.edgeFaces & 0x3Fu), m.tone, m.rim, 0);
        item.viewDepth = (view * item.inst.model[3]).z;
        item.decor = decor;
        // seeThrough wins: such a mesh with alpha 0.5 goes to ghosts, not to translucent.
        const bool glass = mr->translucent || m.color.w < 1.0f;
        (mr->seeThrough ? ghosts : glass ? translucent : opaque).push_back(item);
    }
    for (GameObject* ch : o.children()) collect(*ch, view, decor);
}

// Reorders the caller's list in place. Blending and depth state are the caller's to set; culling
// is set here per batch and left as the last batch had it.
void GlRenderer::Impl::drawMeshes(std::vector<MeshItem>& items, bool opaquePass,
                                  const glm::mat4& view, const glm::mat4& proj, float ghost) {
    if (items.empty()) return;
    if (opaquePass) {
        // Near ones first inside each batch: what they hide then fails the depth test before
        // it is shaded (a full board is five cubes deep).
        std::stable_sort(items.begin(), items.end(), [](const MeshItem& a, const MeshItem& b) {
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.tex != b.tex) return a.tex < b.tex;
            return a.viewDepth < b.viewDepth;
        });
    } else {
        // Blending needs the far ones first, even at the price of shorter runs: a cube, a quad and
        // a cube in depth order take three draws.
        std::stable_sort(items.begin(), items.end(), [](const MeshItem& a, const MeshItem& b) {
            return a.viewDepth > b.viewDepth;
        });
    }
    // Filled after the sort, so that item i is instance i in the buffer.
    meshData.clear();
    for (const auto& it : items) meshData.push_back(it.inst);
    glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshData.size() * sizeof(MeshInstance)),
                 meshData.data(), GL_STREAM_DRAW);

    glActiveTexture(GL_TEXTURE0);
    const glm::vec3 light = glm::normalize(opt.lightDirection);
    const MeshProgram* bound = nullptr;

    size_t start = 0;
    while (start < items.size()) {
        size_t end = start + 1;
        while (end < items.size() && items[end].mesh == items[start].mesh &&
               items[end].tex == items[start].tex)
            ++end;
        const MeshGeometry& g = meshes[items[start].mesh];
        const bool cube = items[start].mesh == static_cast<int>(MeshRenderer::Mesh::Cube);
        const int edge = cube ? (opaquePass ? 1 : 2) : 0;
        // One number per shader variant: bit 0 is textured, bit 1 ghost, bit 2 the opaque pass,
        // and edge sits above them. A textured cube in the opaque pass gives 8 + 4 + 0 + 1 = 13; a
        // faint untextured ghost cube gives 16 + 0 + 2 + 0 = 18.
        const int key = edge * 8 + (opaquePass ? 4 : 0) + (ghost > 0.0f ? 2 : 0) +
                        (items[start].tex != whiteTex ? 1 : 0);
        const MeshProgram* program = meshProgramFor(key);
        // Only this run is lost; the others are still drawn.
        if (!program) {
            start = end;
            continue;
        }
        // These values hold for the whole call, so they are sent only when the program changes.
        // bound starts as null because a program keeps its uniforms from an earlier call, which
        // may have had another ghost or view.
        if (program != bound) {
            bound = program;
            glUseProgram(program->id);
            glUniformMatrix4fv(program->view, 1, GL_FALSE, glm::value_ptr(view));
            glUniformMatrix4fv(program->proj, 1, GL_FALSE, glm::value_ptr(proj));
            glUniform3fv(program->light, 1, glm::value_ptr(light));
            glUniform1f(program->ambient, opt.ambient);
            glUniform1f(program->ghost, ghost);
        }
        if (g.cull)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, items[start].tex);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
        // GL 3.3 and ES 3.0 have no draw with a base instance, so the instance attributes are
        // aimed at the run's first item instead: a run starting at item 10 begins 10 *
        // sizeof(MeshInstance) bytes in.
        const auto base = static_cast<uintptr_t>(start * sizeof(MeshInstance));
        for (int k = 0; k < kInstanceVec4s; ++k)
            glVertexAttribPointer(
                static_cast<GLuint>(3 + k), 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                reinterpret_cast<const void*>(base + static_cast<uintptr_t>(k) * 16));
        glDrawArraysInstanced(GL_TRIANGLES, 0, g.count, static_cast<GLsizei>(end - start));
        ++stats.drawCalls;
        start = end;
    }
    glBindVertexArray(0);
}

}  // namespace engine::platform
