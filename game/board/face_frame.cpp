/*
 * Places frames of four bars on the faces of the board and keeps one face marked as the one the
 * camera looks at. FaceMarker::update derives that face from the camera's angles and does work
 * only when the face or the board size changes. On a colour board it widens the band of the
 * builder's own plate through ColorPlane::setMarked; otherwise it builds a separate band with
 * poseOf and addBars. setBarWidth does the layout for both, so a band can be resized without being
 * rebuilt.
 */
#include "game/board/face_frame.h"

#include <string>

#include "engine/engine.h"
#include "engine/render.h"
#include "game/board/color_plane.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/core/game_state.h"
#include "game/model/footprints.h"

namespace face_frame {

namespace {
constexpr float kMarkBand = 0.16f;  // world units
constexpr float kMarkThick = 0.04f;
constexpr float kSurfaceGap = 0.52f;  // from the outer cells' centres: just off the surface
}  // namespace

// Cells stand at x and z from 0 to e and y from -e to 0, with m the middle. For size 3, m is 1 and
// e is 2, so face 3 has its centre at (2, -1, 1) and points along +x.
Pose poseOf(int face, int size) {
    const float m = float(size - 1) / 2.0f;
    const float e = float(size - 1);
    static const glm::vec3 out[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0},
                                     {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    static const glm::vec3 turn[6] = {{0, 0, 0},  {0, 0, 0},  {0, 90, 0},
                                      {0, 90, 0}, {90, 0, 0}, {90, 0, 0}};
    const glm::vec3 centre[6] = {{m, -m, 0}, {m, -m, e}, {e, -m, m},
                                 {0, -m, m}, {m, 0, m},  {m, -e, m}};
    // A face number outside 1..6 falls back to the pose of face 1.
    const int i = face < 1 || face > 6 ? 0 : face - 1;
    return {centre[i], out[i], turn[i]};
}

void addBars(engine::GameObject& root, float extent, float width, float thick, float z,
             glm::vec4 colour) {
    for (int b = 0; b < 4; ++b) {
        engine::GameObject& bar = engine::createObject("FrameBar" + std::to_string(b), &root);
        bar.layer = root.layer;
        // Just the depth and thickness count here: setBarWidth reads both back from the bar and
        // fills in the other two axes.
        bar.transform().setLocalPosition({0, 0, z});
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
        // Bars are known by their name prefix, and their order among the children decides which
        // side each one takes.
        if (bar->name.rfind("FrameBar", 0) != 0) continue;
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

// The band belongs to the marker and is destroyed; the plate belongs to the board, so it is only
// narrowed back.
void FaceMarker::clear() {
    if (engine::GameObject* b = band_.get()) engine::destroy(*b);
    band_ = {};
    if (engine::GameObject* p = plate_.get())
        if (auto* cp = p->getComponent<ColorPlane>()) cp->setMarked(false);
    plate_ = {};
    marked_ = 0;
}

void FaceMarker::update() {
    auto* builder = getComponent<MainCubeCreate>();
    if (!builder || !builder->enabled() || MainCubeCreate::boardBusy() ||
        !MainCubeCreate::gameStarted || game::session().gameover) {
        if (marked_) clear();
        return;
    }
    const glm::vec3 holder = camera_link::holderAngles();
    const int face = footprints::orientationFor(holder.x, holder.y).face;
    const int size = game::session().size();
    // With neither handle set, as when the plate's slot was empty, the marking is tried again on
    // the next update.
    if (face == marked_ && size == bandSize_ && (band_ || plate_)) return;
    clear();
    marked_ = face;
    bandSize_ = size;
    if (game::session().colour()) {
        // The face's own coloured band, made wider.
        const size_t i = static_cast<size_t>(face - 1);
        if (i < builder->colorPlanes.size())
            if (engine::GameObject* p = builder->colorPlanes[i].get())
                if (auto* cp = p->getComponent<ColorPlane>()) {
                    cp->setMarked(true);
                    plate_ = p->handle();
                }
        return;
    }
    const face_frame::Pose pose = face_frame::poseOf(face, size);
    engine::GameObject& band = engine::createObject("FaceMark");
    band.transform().setPosition(pose.centre + pose.outward * face_frame::kSurfaceGap);
    band.transform().setLocalEulerAngles(pose.turn);
    // The bars are centred 0.52 out and 0.04 thick, so they reach 0.54 beyond the outer cells'
    // centres. For size 3 the side is 3.08, which puts the rim's edge at that same 0.54.
    face_frame::addBars(band, float(size) + 2.0f * face_frame::kMarkThick, face_frame::kMarkBand,
                        face_frame::kMarkThick, 0.0f, color);
    band_ = band.handle();
}
