/*
 * Makes the recipes for the main scene's objects: each function returns a named engine::Template
 * whose lambda dresses the root object it is handed. What a lambda needs is captured by value, so
 * a template stays usable after the call that made it. Lone cubes and the units of a piece are
 * dressed by the same helper, so they collide and draw alike. Cells and units carry trigger boxes
 * whose sizes are chosen together.
 */
#include "game/scenes/templates.h"

#include <string>

#include "engine/physics.h"
#include "engine/ui.h"
#include "game/board/color_plane.h"
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/model/shapes.h"
#include "game/pieces/shape_control.h"
#include "game/play/cup_anim_control.h"

namespace templates {

namespace {
// A unit cube touches only the cell it stands on: 0.5 inside a 0.9 cell volume, cells 1 apart.
constexpr float kUnitVolume = 0.5f;
// Half sizes add up to 0.45 + 0.25 = 0.7, so a unit centred on its cell stops 0.3 short of the
// next cell's volume. Enlarging either box eats into that margin.
constexpr float kCellVolume = 0.9f;
constexpr float kUnitDrawn = 0.94f;

void makeUnit(engine::GameObject& u) {
    u.tag = tags::kGameCube;
    u.layer = engine::kIgnoreRaycastLayer;  // a dragged piece must not stop the pointer cast
    auto& box = u.addComponent<engine::BoxCollider>();
    box.isTrigger = true;
    // The object's scale also shrinks its collider, so the size is divided by it first: 0.5 / 0.94
    // is about 0.532, which scales back to 0.5.
    box.size = glm::vec3(kUnitVolume / kUnitDrawn);
    u.transform().setLocalScale(glm::vec3(kUnitDrawn));
    auto& r = u.addComponent<engine::MeshRenderer>();
    r.mesh = engine::MeshRenderer::Mesh::Cube;
    r.material().name = "unit";
    u.addComponent<GameCube>();
}
}  // namespace

// Every cell made from this template draws with the one material, so a change to that material
// shows on all of them.
engine::Template cell(std::shared_ptr<engine::Material> shared) {
    return engine::Template("Cell", [shared](engine::GameObject& root) {
        root.tag = tags::kMainCube;
        auto& box = root.addComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = glm::vec3(kCellVolume);
        auto& r = root.addComponent<engine::MeshRenderer>();
        r.mesh = engine::MeshRenderer::Mesh::Cube;
        r.translucent = true;
        r.setSharedMaterial(shared);
        root.addComponent<MainCube>().ctx = &game::context();  // copies keep it
    });
}

engine::Template unitCube() {
    return engine::Template("GameCube", [](engine::GameObject& root) { makeUnit(root); });
}

// `shapeIndex` must be a valid index into shapes::patterns(); it is not checked here.
engine::Template piece(int shapeIndex) {
    const std::string pattern = shapes::patterns()[static_cast<size_t>(shapeIndex)];
    return engine::Template(
        "Shape" + std::to_string(shapeIndex), [pattern](engine::GameObject& root) {
            auto& rootCube = root.addComponent<GameCube>();
            root.addComponent<ShapeTextEditor>().shapeOfObject = pattern;
            int i = 0;
            for (const glm::ivec2 rc : shapes::cellsOf(pattern)) {
                engine::GameObject& u = engine::createObject("Unit" + std::to_string(i++), &root);
                // rc.x is the row and rc.y the column, with rows going down: row 2, column 1 lands
                // at (1, -2, 0).
                u.transform().setLocalPosition({float(rc.y), -float(rc.x), 0.0f});
                makeUnit(u);
                // The root's GameCube lists its units in the order of their numbers, the order
                // cellsOf gives.
                rootCube.gameCubes.push_back(u.handle());
            }
        });
}

engine::Template colorPlate() {
    return engine::Template("ColorPlane", [](engine::GameObject& root) {
        auto& r = root.addComponent<engine::MeshRenderer>();
        r.mesh = engine::MeshRenderer::Mesh::Cube;
        r.translucent = true;
        root.transform().setLocalScale({0.2f, 0.2f, 0.1f});
        auto& tween = root.addComponent<engine::TweenScale>();
        // The same as the scale set above, so the growth starts without a jump; the end scale is
        // not set here.
        tween.from = glm::vec3(0.2f, 0.2f, 0.1f);
        tween.duration = 0.6f;
        root.addComponent<ColorPlane>();
    });
}

engine::Template scoreCup(std::vector<engine::ClipRef> arrivalSounds) {
    return engine::Template("CupAnim", [arrivalSounds](engine::GameObject& root) {
        root.layer = engine::kUiLayer;
        auto& sp = root.addComponent<engine::Sprite>();
        sp.spriteName = "Cup_Score";
        sp.width = sp.height = 64;
        sp.depth = 15;  // under any dialog: a cup in flight never crosses the game-over card
        sp.raycastTarget = false;
        auto& flight = root.addComponent<engine::TweenPosition>();
        flight.duration = 1.0f;
        auto& spin = root.addComponent<engine::TweenRotation>();
        // 360 degrees looks the same as 0, so the loop joins smoothly; at half a second a turn,
        // the one-second flight holds two turns.
        spin.to = {0, 0, 360};
        spin.duration = 0.5f;
        spin.style = engine::Tweener::Style::Loop;
        auto& cup = root.addComponent<CupAnimControl>();
        cup.getSounds = arrivalSounds;
        cup.ctx = &game::context();  // copies keep it
    });
}

}  // namespace templates
