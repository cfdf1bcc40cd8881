#include "game/pieces/swipe_button.h"

#include "engine/random.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/core/colors.h"
#include "game/core/names.h"
#include "game/meta/theme_color_control.h"
#include "game/pieces/main_control.h"
#include "game/pieces/shape_control.h"

namespace {
// The size-4 pool: shapes that fit a 4 x 4 face.
constexpr int kPool4[26] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                            13, 14, 15, 16, 17, 18, 19, 20, 21, 29, 30, 31, 32};

engine::GameObject* script() {
    return engine::find(names::kScript);
}
}  // namespace

void SwipeButton::start() {
    currentSelected_ = engine::random().range(0, 4);
    if (currentSelected_ < static_cast<int>(level1Objects.size()))
        currentObject = level1Objects[static_cast<size_t>(currentSelected_)];
    showSprite(currentSelected_);
    RefreshObjects();
}

void SwipeButton::RefreshObjects() {
    switch (static_cast<int>(MainCubeCreate::expandSize)) {
        case 3:
            currentSelected_ = engine::random().range(0, 8);
            break;
        case 4:
            currentSelected_ = kPool4[engine::random().range(0, 26)];
            break;
        case 5:
            currentSelected_ = engine::random().range(0, 33);
            break;
        default:
            break;  // no game has set the size yet
    }
    randomColorId = engine::random().range(1, 7);
    const auto idx = static_cast<size_t>(currentSelected_);
    currentObject = idx < level1Objects.size() ? level1Objects[idx] : engine::Template();
    DisableAllSprites();
    showSprite(currentSelected_);
    if (MainCubeCreate::multiColor) {
        GiveColors();
    } else {
        engine::GameObject* s = script();
        auto* theme = s ? s->getComponent<ThemeColorControl>() : nullptr;
        if (theme) themeColors = theme->currentTheme;
        const int r = engine::random().range(0, 8);
        if (r < static_cast<int>(themeColors.size()))
            selectedColor = themeColors[static_cast<size_t>(r)];
        tintShown(selectedColor);
    }
    engine::GameObject* s = script();
    auto* catalogue = s ? s->getComponent<ShapeControl>() : nullptr;
    if (catalogue && idx < catalogue->shapes.size()) shapeOfCurrent = catalogue->shapes[idx];
    didUsed = false;
}

void SwipeButton::GiveColors() {
    glm::vec4 c;
    if (colors::ofNumber(randomColorId, c)) tintShown(c);
}

void SwipeButton::EnableSprite() {
    didUsed = false;
    showSprite(currentSelected_);
}

void SwipeButton::DisableAllSprites() {
    for (auto& h : objectSprites)
        if (engine::GameObject* o = h.get()) o->setActive(false);
}

void SwipeButton::OnPress(bool isPress) {
    if (!isPress) {
        pressOnce = false;
        return;
    }
    if (pressOnce || MainControl::waitForLeveling) return;
    engine::GameObject* s = script();
    auto* mc = s ? s->getComponent<MainControl>() : nullptr;
    if (!mc) return;
    mc->currentButton = handle();
    mc->randomColorNumber = randomColorId;
    mc->gameCube = currentObject;
    mc->shapeColor = selectedColor;
    MainControl::instantiateNow = true;
    MainControl::startRay = true;
    const auto idx = static_cast<size_t>(currentSelected_);
    if (idx < objectSprites.size())
        if (engine::GameObject* o = objectSprites[idx].get()) o->setActive(false);
    pressOnce = true;
}

void SwipeButton::offerShape(int shapeIndex) {
    currentSelected_ = shapeIndex;
    const auto idx = static_cast<size_t>(shapeIndex);
    currentObject = idx < level1Objects.size() ? level1Objects[idx] : engine::Template();
    DisableAllSprites();
    showSprite(shapeIndex);
    engine::GameObject* s = script();
    auto* catalogue = s ? s->getComponent<ShapeControl>() : nullptr;
    if (catalogue && idx < catalogue->shapes.size()) shapeOfCurrent = catalogue->shapes[idx];
    didUsed = false;
}

void SwipeButton::showSprite(int index) {
    const auto idx = static_cast<size_t>(index);
    if (idx < objectSprites.size())
        if (engine::GameObject* o = objectSprites[idx].get()) o->setActive(true);
}

void SwipeButton::tintShown(const glm::vec4& c) {
    const auto idx = static_cast<size_t>(currentSelected_);
    if (idx >= objectSprites.size()) return;
    engine::GameObject* pic = objectSprites[idx].get();
    if (!pic) return;
    auto tint = [&](engine::GameObject& o) {
        if (auto* sp = o.getComponent<engine::Sprite>())
            sp->color = glm::vec4(glm::vec3(c), sp->color.w);
    };
    tint(*pic);
    for (auto* ch : pic->children()) tint(*ch);
}
