#include "game/meta/splash_control.h"

#include "engine/engine.h"
#include "engine/time.h"

void SplashControl::awake() {
    engine::time().targetFrameRate = 60;
}

void SplashControl::update() {
    if (++frames_ == 3)
        if (engine::GameObject* m = mark.get()) m->setActive(true);
    timer -= engine::time().deltaTime;
    if (timer <= 0.0f) {
        engine::Engine& e = engine::Engine::current();
        e.loadScene(e.activeSceneIndex() + 1);
        timer = 1e9f;  // one request is enough
    }
}
