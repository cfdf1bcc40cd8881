/*
 * Remembers the board cell a unit cube touches and, when the cube is destroyed, frees that cell
 * unless it is locked; copies flagged thisIsFakeShowCube skip all of this and just shrink until
 * they are gone.
 */
#include "game/pieces/game_cube.h"

#include "engine/engine.h"
#include "engine/time.h"
#include "game/board/main_cube.h"
#include "game/core/names.h"

void GameCube::onTriggerEnter(engine::GameObject& other) {
    if (thisIsFakeShowCube) return;
    if (other.tag == tags::kMainCube) mainCube = other.handle();
}

void GameCube::onTriggerExit(engine::GameObject& other) {
    if (thisIsFakeShowCube) return;
    // Any ended contact forgets the cell; the engine reports a snap's end before its begin.
    if (other.tag == tags::kMainCube && mainCube) mainCube = engine::Handle();
}

void GameCube::onDestroy() {
    if (thisIsFakeShowCube) return;
    engine::GameObject* cell = mainCube.get();
    if (!cell) return;
    auto* mc = cell->getComponent<MainCube>();
    if (mc && mc->isOcuupied && !mc->locked) {
        mc->isOcuupied = false;
        mc->locked = false;
    }
}

void GameCube::update() {
    if (!thisIsFakeShowCube) return;
    // Three units of scale a second: a copy starting at scale 1 is gone after about a third of a
    // second, whatever the frame rate.
    const float shrink = 3.0f * engine::time().deltaTime;
    engine::Transform& t = transform();
    t.setLocalScale(t.localScale() - glm::vec3(shrink));
    if (t.localScale().x <= 0.0f) engine::destroy(gameObject());
}
