/*
 * Counts the overlay down, then reloads the scene if asked and hides it.
 */
#include "game/menus/loading_ad_control.h"

#include "engine/engine.h"
#include "engine/time.h"

void LoadingAdControl::update() {
    timer2 -= engine::time().deltaTime;
    if (timer2 > 0.0f) return;
    if (mainmenu) engine::reloadScene();
    gameObject().setActive(false);
}
