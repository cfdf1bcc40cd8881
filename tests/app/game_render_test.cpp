// The real game drawn offscreen: the main menu, a colour board in play whose cubes must show in
// their colours where they stand, with the score drawn in the top bar, and the way from the
// splash into the menu.
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "engine/store.h"
#include "engine/time.h"
#include "game/board/main_cube_create.h"
#include "game/content/pictures.h"
#include "game/content/themes.h"
#include "game/core/names.h"
#include "game/menus/splash_control.h"
#include "game/play/match_control.h"
#include "game/rewards/main_singleton.h"
#include "game/roll/dice.h"
#include "game/roll/dice_roll_control.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/splash_scene.h"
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

// A die held face up in the roll, seen through the roll's own camera: the symbol just over its
// top face is a clean picture. Where the depth buffer can't tell the two apart, rows of the face
// show through it: one-pixel stripes, each brighter or darker than both rows around it.
TEST_F(GameRender, ADieAtRestShowsItsSymbolWithoutStripes) {
    h.engine.loadSceneNow(names::kRollScene);
    h.frames(2);
    h.component<DiceRollControl>(names::kScript).setEnabled(false);  // no spin: held as set
    engine::GameObject& die = h.object("dice1");
    const glm::vec3 top(-1.2f, dice::kDieSize, 0.0f);
    die.transform().setPosition(top - glm::vec3(0, dice::kDieSize / 2, 0));
    die.transform().setRotation(glm::quat(1, 0, 0, 0));
    h.frames(2);
    const engine::Image img = frame();
    const engine::Camera& cam = *engine::Camera::main();
    const glm::vec2 centre(cam.worldToScreenPoint(top));
    const float half =
        0.3f * std::abs(cam.worldToScreenPoint(top + glm::vec3(1, 0, 0)).x - centre.x);
    ASSERT_GT(half, 6.0f) << "the die is in view";
    auto luma = [&](float x, float y) {
        const glm::vec4 p = at(img, {x, y});
        return 0.3f * p.x + 0.59f * p.y + 0.11f * p.z;
    };
    int ridges = 0, all = 0;
    for (float y = centre.y - half; y < centre.y + half; y += 1.0f)
        for (float x = centre.x - half; x < centre.x + half; x += 1.0f, ++all) {
            const float l = luma(x, y), up = l - luma(x, y + 1), down = l - luma(x, y - 1);
            if (std::abs(up) > 0.08f && std::abs(down) > 0.08f && (up > 0) == (down > 0)) ++ridges;
        }
    EXPECT_LT(ridges, all / 50) << ridges << " one-pixel stripes in " << all << " pixels";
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

// From the splash into the menu as a player's run goes: the pictures come during the splash and
// are uploaded there, into the one atlas made for all of them; the menu draws them and nothing
// is drawn or packed again as it opens.
class SplashToMenu : public zentrel_test::OffscreenWindow {
  protected:
    void SetUp() override {
        OffscreenWindow::SetUp();
        engine::clearSprites();
        engine::setSpritePixels(engine::SpritePixels::FreedOnceUploaded);
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kSplash);
    }
    void TearDown() override {
        engine::setSpritePixels(engine::SpritePixels::Kept);
        engine::clearSprites();  // freed pictures would draw as nothing in later tests
        OffscreenWindow::TearDown();
    }
    static int atlasesMade() {
        int n = 0;
        for (const auto& l : engine::logLines()) n += l.find("SPRITES: ") != std::string::npos;
        return n;
    }
};

TEST_F(SplashToMenu, PicturesComeDuringTheSplashAndTheMenuDrawsThem) {
    // The splash waits until the worker has drawn them all, however slow this build is.
    auto* splash = h.object("SPLASH").getComponent<SplashControl>();
    ASSERT_NE(splash, nullptr);
    splash->timer = 1e9f;
    const auto wanted = pictures::jobs(themes::colors(1));
    auto allCame = [&wanted] {
        return std::none_of(
                   wanted.begin(), wanted.end(),
                   [](const pictures::Job& j) { return engine::spriteArriving(j.name); }) &&
               !engine::spriteArriving(pictures::kBackdropBlur);
    };
    engine::clearLog();
    int frames = 0;
    for (; frames < 3000 && (frames < 5 || !allCame()); ++frames) {
        h.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    h.frames(1);  // the last ones uploaded
    ASSERT_TRUE(allCame());
    EXPECT_EQ(atlasesMade(), 1);
    std::map<std::string, uint64_t> versions;
    for (const std::string& n : engine::spriteNames()) versions[n] = engine::spriteVersion(n);
    for (const char* n : {"panel", "button", pictures::kBackdrop}) {
        ASSERT_NE(engine::findSprite(n), nullptr) << n;
        EXPECT_TRUE(engine::findSprite(n)->empty()) << n << " is on the GPU, its pixels freed";
    }

    splash->timer = 0.0f;
    ASSERT_TRUE(h.runUntil([this] { return h.engine.activeSceneName() == names::kScene1; }, 1.0));
    h.frames(2);
    const engine::Image img = frame();
    EXPECT_EQ(atlasesMade(), 1) << "the atlas was made again for the menu";
    for (const auto& [name, version] : versions)
        if (name != kSplashBackdrop) {
            EXPECT_EQ(engine::spriteVersion(name), version) << name;
        }
    EXPECT_EQ(engine::backdrop(), pictures::kBackdrop);

    const glm::vec3 p = h.object("btnPlay").transform().position();
    const glm::vec2 play = engine::ui().canvasToScreen({p.x, p.y});
    const glm::vec4 tint = h.object("btnPlay").getComponent<engine::Sprite>()->color;
    EXPECT_TRUE(near(at(img, play + glm::vec2(-115, 0)), tint, 0.12f)) << "the button's picture";
}

// Bytes of two pictures of one size that differ by more than one step.
size_t bytesApart(const engine::Image& a, const engine::Image& b) {
    if (a.width != b.width || a.height != b.height) return a.rgba.size() + b.rgba.size();
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) n += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 1;
    return n;
}

// Every GL object made again mid-game, beside the old ones, draws the same picture from the same
// scene: programs, meshes, the glyph atlas, the frame's buffers and the sprites' pictures, those
// the library freed once the GPU held them included.
TEST_F(SplashToMenu, EveryGlObjectMadeAgainMidGameDrawsTheSamePicture) {
    auto* splash = h.object("SPLASH").getComponent<SplashControl>();
    ASSERT_NE(splash, nullptr);
    splash->timer = 0.0f;
    ASSERT_TRUE(h.runUntil([this] { return h.engine.activeSceneName() == names::kScene1; }, 10.0));
    startPlay(true);
    ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 10.0));
    engine::time().timeScale = 4.0f;
    h.seconds(6.0);
    engine::time().timeScale = 0.0f;  // nothing moves between the two pictures
    const engine::Image before = frame();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(engine::findSprite("panel")->empty()) << "the test needs pictures the GPU holds";

    ASSERT_TRUE(renderer().rebuild(false));
    const engine::Image after = frame();
    engine::time().timeScale = 1.0f;
    EXPECT_TRUE(renderer().stats().drawn);
    EXPECT_EQ(bytesApart(before, after), 0u);
    EXPECT_TRUE(engine::findSprite("panel")->empty()) << "the read-back copies are freed again";
}

// A lost context (a browser took it): nothing draws, the game goes on, and once it is given back
// the same scene draws the same picture again, from the pictures the library kept.
TEST_F(GameRender, ALostContextDrawsNothingThenTheSameGameOnceGivenBack) {
    startGame(true);
    engine::time().timeScale = 4.0f;
    h.seconds(6.0);
    engine::time().timeScale = 0.0f;
    const engine::Image before = frame();
    ASSERT_FALSE(before.empty());

    renderer().contextLost();
    EXPECT_TRUE(renderer().contextIsLost());
    h.frames(3);
    EXPECT_FALSE(renderer().stats().drawn) << "nothing draws into a lost context";
    EXPECT_TRUE(renderer().capture().empty());
    EXPECT_TRUE(MainCubeCreate::gameStarted.get()) << "the game goes on";

    ASSERT_TRUE(renderer().rebuild(true));
    EXPECT_FALSE(renderer().contextIsLost());
    const engine::Image after = frame();
    engine::time().timeScale = 1.0f;
    EXPECT_TRUE(renderer().stats().drawn);
    EXPECT_EQ(bytesApart(before, after), 0u);
}

}  // namespace
