#include "game/board/main_cube.h"

#include <algorithm>

#include "engine/render.h"
#include "game/core/game_state.h"

void MainCube::awake() {
    // Looked up once: every cell syncs its drawing each frame.
    renderer_ = engine::Ref<engine::MeshRenderer>(getComponent<engine::MeshRenderer>());
    if (engine::MeshRenderer* r = renderer_.get()) r->material().color.w = 0.2f;
}

void MainCube::setPosition(glm::ivec3 p, int boardSize) {
    position_ = p;
    if (boardSize <= 0) return;
    // Cells stand at x, z in 0..n-1 and y in -(n-1)..0.
    const int n = boardSize;
    const int x = p.x, y = -p.y, z = p.z;
    depth_ = std::min({x, n - 1 - x, y, n - 1 - y, z, n - 1 - z});
    unsigned faces = 0;
    if (x == n - 1) faces |= 1u << 0;
    if (x == 0) faces |= 1u << 1;
    if (y == 0) faces |= 1u << 2;
    if (y == n - 1) faces |= 1u << 3;
    if (z == n - 1) faces |= 1u << 4;
    if (z == 0) faces |= 1u << 5;
    if (engine::MeshRenderer* r = renderer_.get()) r->material().edgeFaces = faces;
}

void MainCube::shadeCube(engine::GameObject& unit) const {
    auto* r = unit.getComponent<engine::MeshRenderer>();
    if (!r) return;
    // A darker tone per layer tells a cube one layer in from one on the surface; the surface
    // cubes keep a firm outline.
    static constexpr float kTone[] = {1.0f, 0.7f, 0.5f};
    engine::Material& m = r->material();
    m.tone = kTone[std::min(depth_, 2)];
    m.rim = depth_ == 0 ? 1.4f : 0.4f;
}

bool MainCube::isOcuupied() const {
    return ctx->session.board.occupied(position_);
}

void MainCube::update() {
    const bool occupied = isOcuupied();
    if (!occupied) locked = false;
    if (drawingShown() == occupied) showDrawing(!occupied);
    if (occupied && gameObject().childCount() > 0) {
        engine::GameObject* unit = gameObject().children().front();
        if (shaded_.get() != unit) {
            shadeCube(*unit);
            shaded_ = unit->handle();
        }
    }
}

void MainCube::setPlaced() {
    locked = true;
    showDrawing(false);
}

void MainCube::setFree() {
    locked = false;
    showDrawing(true);
}

void MainCube::showDrawing(bool shown) {
    if (engine::MeshRenderer* r = renderer_.get()) r->setEnabled(shown);
}

bool MainCube::drawingShown() const {
    const engine::MeshRenderer* r = renderer_.get();
    return r && r->enabled();
}
