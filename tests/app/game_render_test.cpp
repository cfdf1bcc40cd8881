// The real game drawn offscreen: the main menu, and a colour board in play whose cubes must show
// in their colours where they stand, with the score drawn in the top bar.
#include <algorithm>

#include "engine/render.h"
#include "engine/store.h"
#include "engine/time.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"
#include "game/meta/main_singleton.h"
#include "game/rules/match_control.h"
#include "game/scenes/main_scene.h"
#include "game_window.h"

namespace {

using zentrel_test::near;

class GameRender : public GameWindow {
  protected:
    glm::vec2 canvasPoint(const std::string& name) {
        const glm::vec3 p = h.object(name).transform().position();
        return engine::ui().canvasToScreen({p.x, p.y});
    }
    // Share of pixels in a screen box whose colour differs from the box's corner.
    float inked(const engine::Image& img, glm::vec2 centre, glm::vec2 half) {
        const glm::vec4 ref = at(img, centre - half);
        int diff = 0, all = 0;
        for (int y = int(centre.y - half.y); y < int(centre.y + half.y); y += 2)
            for (int x = int(centre.x - half.x); x < int(centre.x + half.x); x += 2) {
                ++all;
                if (!near(at(img, {float(x), float(y)}), ref, 0.15f)) ++diff;
            }
        return all ? float(diff) / float(all) : 0.0f;
    }
};

TEST_F(GameRender, MainMenuShowsTitleAndPlayButton) {
    h.frames(2);
    const engine::Image img = frame();

    // The play button is drawn in its theme colour; the title's letters are white on the backdrop.
    const glm::vec2 play = canvasPoint("btnPlay");
    const glm::vec4 tint = h.object("btnPlay").getComponent<engine::Sprite>()->color;
    EXPECT_TRUE(near(at(img, play + glm::vec2(-115, 0)), tint, 0.12f));  // left of the caption
    EXPECT_GT(inked(img, canvasPoint("lblTitle"), {200, 40}), 0.15f) << "the title is drawn";
    EXPECT_LT(inked(img, canvasPoint("lblTitle") + glm::vec2(0, 260), {150, 30}), 0.05f)
        << "empty backdrop above the title";
}

TEST_F(GameRender, CubesShowInTheirColoursWhereTheyStand) {
    // A saved game with three cubes along the front row of the top layer.
    auto& prefs = engine::prefs();
    prefs.setInt("savedSize", 3);
    prefs.setFloat("lastScore", 1234.0f);
    const int cells[3] = {0, 3, 6};
    for (int k : cells) prefs.setInt(std::to_string(k), 1);
    startGame();
    engine::time().timeScale =
        4.0f;  // fewer frames drawn while the camera settles and the score counts up
    h.seconds(8.0);
    engine::time().timeScale = 1.0f;
    const engine::Image img = frame();
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    for (int k : cells) {
        engine::GameObject* cellObj =
            (*h.component<MainCubeCreate>(names::kScript).allCubes)[static_cast<size_t>(k)].get();
        ASSERT_NE(cellObj, nullptr);
        ASSERT_EQ(cellObj->childCount(), 1);
        const glm::vec4 want =
            cellObj->child(0)->getComponent<engine::MeshRenderer>()->currentMaterial().color;
        // The middle of the cube's front face, which the camera looks at.
        const glm::vec3 s =
            cam->worldToScreenPoint(cellObj->transform().position() + glm::vec3(0, 0, -0.47f));
        const glm::vec4 got = at(img, {s.x, s.y});
        SCOPED_TRACE(k);
        // Lighting scales the colour; compare the colours with their brightest channel at 1.
        const glm::vec3 g = glm::vec3(got) / std::max({got.x, got.y, got.z, 1e-3f});
        const glm::vec3 w = glm::vec3(want) / std::max({want.x, want.y, want.z, 1e-3f});
        EXPECT_LT(glm::length(g - w), 0.35f)
            << "got " << got.x << "," << got.y << "," << got.z << " want " << want.x << ","
            << want.y << "," << want.z;
    }
    // Between the cubes: the empty cell's faint lattice, nowhere near a cube's colour.
    const glm::vec3 gap = cam->worldToScreenPoint(glm::vec3(1, -1, -0.47f));
    EXPECT_LT(std::max({at(img, {gap.x, gap.y}).x, at(img, {gap.x, gap.y}).y}), 0.6f);
    EXPECT_EQ(h.component<engine::Label>("lblScore").text, "1,234");
    EXPECT_GT(inked(img, canvasPoint("lblScore"), {110, 35}), 0.1f) << "the score is drawn";
}

}  // namespace
