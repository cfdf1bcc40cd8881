#include "game/camera/decor.h"

#include "engine/time.h"

void H_TexTranslating::awake() {
    gameObject().decorative = true;
    Offsetter = glm::vec2(0.0f);
    MyMtrl.reset();
    if (auto* r = getComponent<engine::MeshRenderer>()) {
        r->material();  // makes the renderer's material its own
        MyMtrl = r->sharedMaterial();
        MyMtrl->textureOffset = glm::vec2(0.0f);
    }
}

namespace {
// One unit back toward zero, once per frame: a long frame may leave it outside for a while.
void wrapOnce(float& v) {
    if (v > 1.0f)
        v -= 1.0f;
    else if (v < -1.0f)
        v += 1.0f;
}
}  // namespace

void H_TexTranslating::update() {
    Offsetter += Speed * engine::time().deltaTime;
    wrapOnce(Offsetter.y);
    wrapOnce(Offsetter.x);
    if (MyMtrl) MyMtrl->textureOffset = Offsetter;
}

void MainMenuCube::awake() {
    gameObject().decorative = true;
}

void MainMenuCube::update() {
    transform().rotate({0.0f, 0.0f, rotSpeed * engine::time().deltaTime}, false);
}
