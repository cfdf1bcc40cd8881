#include "game/board/main_cube.h"

#include "engine/render.h"
#include "game/core/game_state.h"

void MainCube::awake() {
    if (auto* r = getComponent<engine::MeshRenderer>()) {
        engine::Material& m = r->material();
        m.color.w = 0.2f;
    }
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
    if (auto* r = getComponent<engine::MeshRenderer>()) r->setEnabled(shown);
}

bool MainCube::drawingShown() const {
    const auto* r = getComponent<engine::MeshRenderer>();
    return r && r->enabled();
}
