#include "game/menus/splash_control.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "engine/time.h"
#include "game/content/pictures.h"

void SplashControl::awake() {
    engine::time().targetFrameRate = 60;
}

void SplashControl::onDestroy() {
    if (backdropSprite.empty()) return;
    if (engine::backdrop() == backdropSprite) engine::setBackdrop("");
    engine::removeSprite(backdropSprite);  // its texture goes with it
}

void SplashControl::update() {
    ++frames_;
    if (frames_ == 2 && !backdropSprite.empty()) {
        // Drawn small, as it is soft anyway (a millisecond, where full size takes 13), then
        // enlarged past the sprite atlas's limit: in the atlas it would start that texture
        // before the menu's pictures and make it be packed again, 2 MB more at the peak.
        engine::registerSprite(backdropSprite, {288, 513}, [] {
            return engine::resized(pictures::backdrop(1, 90, 160, false), 288, 513);
        });
        engine::setBackdrop(backdropSprite);
    }
    if (frames_ == 3)
        if (engine::GameObject* m = mark.get()) m->setActive(true);
    timer -= engine::time().deltaTime;
    if (timer <= 0.0f) {
        engine::Engine& e = engine::Engine::current();
        e.loadScene(e.activeSceneIndex() + 1);
        timer = 1e9f;  // one request is enough
    }
}
