/*
 * Pushes the stored language, text scale and handedness onto the scene's objects, found even while
 * inactive. Positions are set outright, not shifted, so repeated calls do not drift.
 */
#include "game/scenes/comfort.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/rewards/main_singleton.h"

void applyComfort() {
    settings::applyLanguage();
    engine::ui().setTextScale(static_cast<float>(settings::textSize()) / 100.0f);
    engine::Engine& e = engine::Engine::current();
    // Left-handed: the slots run from the right and the pause button sits under the right thumb.
    const float side = settings::leftHanded() ? -1.0f : 1.0f;
    // x is the right-handed place, mirrored by side: btnPause goes to -440, or 440 when
    // left-handed. An object not found is skipped.
    auto placeX = [&](const char* name, float x) {
        if (engine::GameObject* o = e.findIncludingInactive(name)) {
            glm::vec3 p = o->transform().localPosition();
            p.x = x * side;
            o->transform().setLocalPosition(p);
        }
    };
    MainSingleton::layOut();
    placeX("btnPause", -440);
    placeX("btnGift", 440);
    if (engine::GameObject* script = e.findIncludingInactive(names::kScript))
        if (auto* b = script->getComponent<MainCubeCreate>()) b->refreshColourLook();
}
