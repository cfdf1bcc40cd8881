/*
 * Keeps one board face marked, following the camera holder's angles frame by frame. While the
 * board stands, update asks which face those angles give and leaves the mark alone unless the face
 * or board size changed. Otherwise clear undoes the old mark before a new one is made, either a
 * widened plate band or a separate FaceMark object.
 */
#include "game/board/face_marker.h"

#include "engine/engine.h"
#include "game/board/color_plane.h"
#include "game/board/face_frame.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/core/game_state.h"
#include "game/model/footprints.h"

namespace {
constexpr float kMarkBand = 0.16f;  // world units
constexpr float kMarkThick = 0.04f;
// Bars 0.04 thick centred at 0.52 span 0.50 to 0.54, so they start where a unit cell ends.
constexpr float kSurfaceGap = 0.52f;  // from the outer cells' centres: just off the surface
}  // namespace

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
        !MainCubeCreate::gameStarted || ctx->session.gameover) {
        if (marked_) clear();
        return;
    }
    const glm::vec3 holder = camera_link::holderAngles();
    const int face = footprints::orientationFor(holder.x, holder.y).face;
    const int size = ctx->session.size();
    // With neither handle set, as when a colour plate was not found, the marking is tried again
    // next frame.
    if (face == marked_ && size == bandSize_ && (band_ || plate_)) return;
    clear();
    marked_ = face;
    bandSize_ = size;
    if (ctx->session.colour()) {
        // The face's own coloured band, made wider.
        const size_t i = static_cast<size_t>(face - 1);
        // A face of 0 would wrap to a huge index and fail this test.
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
    band.transform().setPosition(pose.centre + pose.outward * kSurfaceGap);
    band.transform().setLocalEulerAngles(pose.turn);
    // The extra thickness on each side carries the rim past the board's edges: size 3 gives 3.08.
    face_frame::addBars(band, float(size) + 2.0f * kMarkThick, kMarkBand, kMarkThick, 0.0f, color);
    band_ = band.handle();
}
