/*
 * Works out where each board face lies and builds a four-bar rim for it. poseOf turns a face
 * number and board size into a position and turn, while addBars creates the bars and leaves their
 * layout to setBarWidth. That function can run again later on the same root, since it finds the
 * bars among the children by name and creation order.
 */
#include "game/board/face_frame.h"

#include <string>

#include "engine/engine.h"
#include "engine/render.h"

namespace face_frame {

Pose poseOf(int face, int size) {
    const float m = float(size - 1) / 2.0f;
    const float e = float(size - 1);
    static const glm::vec3 out[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0},
                                     {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Opposite faces share a turn, so local z points out of the board on one and into it on the
    // other; `outward` tells which.
    static const glm::vec3 turn[6] = {{0, 0, 0},  {0, 0, 0},  {0, 90, 0},
                                      {0, 90, 0}, {90, 0, 0}, {90, 0, 0}};
    const glm::vec3 centre[6] = {{m, -m, 0}, {m, -m, e}, {e, -m, m},
                                 {0, -m, m}, {m, 0, m},  {m, -e, m}};
    // A face outside 1..6 gets the pose of face 1.
    const int i = face < 1 || face > 6 ? 0 : face - 1;
    return {centre[i], out[i], turn[i]};
}

void addBars(engine::GameObject& root, float extent, float width, float thick, float z,
             glm::vec4 colour) {
    for (int b = 0; b < 4; ++b) {
        engine::GameObject& bar = engine::createObject("FrameBar" + std::to_string(b), &root);
        bar.layer = root.layer;
        bar.transform().setLocalPosition({0, 0, z});
        // Depth and thickness must be set before setBarWidth runs, because it reads both back from
        // the bar.
        bar.transform().setLocalScale({1, 1, thick});
        auto& r = bar.addComponent<engine::MeshRenderer>();
        r.mesh = engine::MeshRenderer::Mesh::Cube;
        r.material().color = colour;
        r.material().rim = 0.0f;
        r.translucent = colour.w < 1.0f;
    }
    setBarWidth(root, extent, width);
}

void setBarWidth(engine::GameObject& root, float extent, float width) {
    int b = 0;
    for (engine::GameObject* bar : root.children()) {
        if (bar->name.rfind("FrameBar", 0) != 0) continue;
        // Extent 3.08 and width 0.16 put the bar centres 1.46 out; the inner pair is 2.76 long.
        const float along = (extent - width) / 2.0f;
        const float z = bar->transform().localPosition().z;
        const float thick = bar->transform().localScale().z;
        // Two bars run the whole side; the other two fit between them.
        if (b < 2) {
            bar->transform().setLocalPosition({b == 0 ? -along : along, 0, z});
            bar->transform().setLocalScale({width, extent, thick});
        } else {
            bar->transform().setLocalPosition({0, b == 2 ? -along : along, z});
            bar->transform().setLocalScale({extent - 2.0f * width, width, thick});
        }
        ++b;
    }
}

}  // namespace face_frame
