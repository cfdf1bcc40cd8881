#include "game/board/main_cube.h"

#include "engine/render.h"
#include "game/core/game_state.h"

void MainCube::awake() {
    // Looked up once: every cell syncs its drawing each frame.
    renderer_ = engine::Ref<engine::MeshRenderer>(getComponent<engine::MeshRenderer>());
    if (engine::MeshRenderer* r = renderer_.get()) r->material().color.w = 0.2f;
}

bool MainCube::isOcuupied() const {
    return game::session().board.occupied(position_);
}

void MainCube::update() {
    const bool occupied = isOcuupied();
    if (!occupied) locked = false;
    if (drawingShown() == occupied) showDrawing(!occupied);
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
