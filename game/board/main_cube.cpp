#include "game/board/main_cube.h"

#include "engine/render.h"
#include "engine/time.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"

void MainCube::awake() {
    if (auto* r = getComponent<engine::MeshRenderer>()) {
        engine::Material& m = r->material();
        m.color.w = 0.2f;
    }
}

void MainCube::update() {
    timer -= engine::time().deltaTime;
    if (timer > 0.0f) return;
    if (gameObject().childCount() > childCountToDisableRender) {
        showDrawing(false);
        isOcuupied = true;
    } else {
        isOcuupied = false;
        locked = false;
        showDrawing(true);
    }
    timer = 0.5f;
}

void MainCube::onTriggerEnter(engine::GameObject& other) {
    // During a growth the new cell takes in the cube that stands where it was created.
    if (other.tag == tags::kGameCube && MainCubeCreate::canChildNow)
        other.setParent(&gameObject(), true);
}

void MainCube::setPlaced() {
    isOcuupied = true;
    locked = true;
    showDrawing(false);
}

void MainCube::setFree() {
    isOcuupied = false;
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
