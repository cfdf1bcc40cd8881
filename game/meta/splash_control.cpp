#include "game/meta/splash_control.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "engine/time.h"
#include "game/content/pictures.h"

void SplashControl::awake() {
    engine::time().targetFrameRate = 60;
}

void SplashControl::update() {
    ++frames_;
    if (frames_ == 2 && !backdropSprite.empty()) {
        // Small: it is soft anyway, and takes a millisecond to draw at this size.
        engine::registerSprite(backdropSprite, pictures::backdrop(1, 90, 160, false));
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
