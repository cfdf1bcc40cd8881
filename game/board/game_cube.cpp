#include "game/board/game_cube.h"

#include "engine/engine.h"
#include "engine/time.h"
#include "game/board/clear_burst.h"

void GameCube::update() {
    // A burst, where there is one, runs the copy's going.
    if (!thisIsFakeShowCube || getComponent<ClearBurst>()) return;
    const float shrink = 3.0f * engine::time().deltaTime;
    engine::Transform& t = transform();
    t.setLocalScale(t.localScale() - glm::vec3(shrink));
    if (t.localScale().x <= 0.0f) engine::destroy(gameObject());
}
