// Building, growing and resuming boards, and the plates of colour mode.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/board/color_plane.h"
#include "game/board/game_cube.h"
#include "game/board/growth_show.h"
#include "game/camera/h_camera.h"
#include "game/core/colors.h"
#include "game/core/game_state.h"
#include "game/core/settings.h"
#include "game/rewards/main_singleton.h"
#include "puzzle_fixture.h"

namespace {

using Board = PuzzleFixture;

glm::vec3 cellPosition(int k, int n) {
    return {float((k / n) % n), -float(k / (n * n)), float(k % n)};
}

TEST_F(Board, CellIndexAndGrowthMapping) {
    struct Case {
        int k, n;
        glm::vec3 pos;
    } cases[] = {{21, 4, {1, -1, 1}}, {124, 5, {4, -4, 4}}, {5, 5, {1, 0, 0}}, {13, 3, {1, -1, 1}}};
    for (const auto& c : cases) EXPECT_EQ(cellPosition(c.k, c.n), c.pos) << c.k;
}

// What a level-up does to the model: the board grows at once, the builder follows.
void levelUpTo(int size) {
    game::session().board = game::session().board.grownTo(size);
    game::events().push({model::EventType::LevelUp, size});
    game::deliverEvents();
}

TEST_F(Board, GrowthCarriesPlacedCubesAcrossByPosition) {
    engine::prefs().setInt("savedSize", 3);
    engine::prefs().setInt("13", 1);
    engine::prefs().setInt("26", 1);
    startGame();
    ASSERT_TRUE(cell(13).isOcuupied());
    levelUpTo(4);
    h.frames(2);
    EXPECT_TRUE(MainControl::waitForLeveling());
    ASSERT_TRUE(h.runUntil([&] { return !builder().busy(); }, 10.0));
    EXPECT_EQ(builder().allCubes->size(), 64u);
    EXPECT_TRUE(cell(21).isOcuupied()) << "old cell 13 is new cell 21";
    EXPECT_TRUE(cell(42).isOcuupied()) << "old cell 26 is new cell 42";
    EXPECT_FALSE(cell(21).locked) << "carried, not placed";
    EXPECT_EQ(occupiedCount(), 2);
    EXPECT_EQ(engine::findWithTag("GameCube").size(), 2u);
    for (int k : {21, 42}) {
        engine::GameObject& c = *(*builder().allCubes)[static_cast<size_t>(k)];
        ASSERT_EQ(c.childCount(), 1u) << k << " holds its carried cube";
        EXPECT_FALSE(cell(k).drawingShown());
    }
}

// The growth is heard once, as the bigger board starts to build.
TEST_F(Board, AGrowthHasItsCue) {
    startGame();
    h.engine.audio().takePlayed();
    levelUpTo(4);
    h.frames(2);
    const auto played = h.engine.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "growth"), 1);
}

// A growth shows no half-built grid: the old cells go at once behind one outline of the old
// board, which opens out to the new size while the builder works; once the new board stands
// its old cells show at once and the new layer unfolds from the old corner outward. None of it
// holds the builder up, and the events that tell of it come at its start and its hand-over.
TEST_F(Board, AGrowthOpensOutFromTheOldBoard) {
    startGame();
    // Outlives the test: the listener may hear the harness's last frames.
    auto heard = std::make_shared<std::vector<std::pair<model::EventType, int>>>();
    auto& told = *heard;
    auto& probe = engine::createObject("probe").addComponent<engine::UiGroup>();
    game::listen(probe, [heard](const model::Event& e) {
        if (e.type == model::EventType::GrowthBegun || e.type == model::EventType::GrowthShown)
            heard->emplace_back(e.type, e.value);
    });
    auto scaleOf = [&](int k) {
        engine::GameObject* c = (*builder().allCubes)[static_cast<size_t>(k)].get();
        return c ? c->getComponent<engine::MeshRenderer>()->drawScale : -1.0f;
    };
    auto show = [&]() -> GrowthShow* {
        engine::GameObject* o = h.engine.find("GrowthShell");
        return o ? o->getComponent<GrowthShow>() : nullptr;
    };

    levelUpTo(4);
    h.frames(2);
    ASSERT_NE(show(), nullptr) << "the show starts with the growth";
    EXPECT_EQ(show()->from(), 3);
    EXPECT_EQ(show()->to(), 4);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(model::EventType::GrowthBegun, 4));
    for (int k = 0; k < 27; ++k) EXPECT_LE(scaleOf(k), 0.0f) << "old cell " << k << " drawn";
    // Told in words under the board as well, for a while.
    const auto& caption = h.component<engine::Label>("lblGrowth");
    EXPECT_EQ(caption.text, "4 x 4 x 4");
    EXPECT_GT(caption.effectiveAlpha(), 0.0f);
    const float early = show()->transform().localScale().x;
    EXPECT_NEAR(early, 3.0f, 0.05f);

    // Half way through the builder's steps the outline stands between the two sizes.
    h.frames(45);
    ASSERT_TRUE(builder().busy());
    const float mid = show()->transform().localScale().x;
    EXPECT_GT(mid, early + 0.2f);
    EXPECT_LT(mid, 3.8f);
    // Its fixed corner is the corner cell's outer corner: the board grows towards +x, -y, +z.
    const glm::vec3 lowCorner = show()->transform().position() - glm::vec3(mid, -mid, mid) * 0.5f;
    EXPECT_NEAR(glm::distance(lowCorner, glm::vec3(-0.5f, 0.5f, -0.5f)), 0.0f, 1e-4f);

    ASSERT_TRUE(h.runUntil([&] { return !builder().busy(); }, 10.0));
    EXPECT_EQ(caption.effectiveAlpha(), 0.0f) << "the caption outstays the growth";
    h.frames(1);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], std::make_pair(model::EventType::GrowthShown, 4));
    ASSERT_NE(show(), nullptr);
    EXPECT_TRUE(show()->opening());
    EXPECT_FLOAT_EQ(show()->transform().localScale().x, 4.0f);
    h.frames(12);
    const int oldCell = 21, nearNew = 3, farNew = 63;  // (1,-1,1); (0,0,3); (3,-3,3)
    EXPECT_EQ(scaleOf(oldCell), 1.0f) << "the old board's cells were there all along";
    EXPECT_GT(scaleOf(nearNew), scaleOf(farNew)) << "the new layer unfolds from the old corner";
    EXPECT_LT(scaleOf(farNew), 1.0f);
    h.seconds(1.0);
    EXPECT_EQ(show(), nullptr);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(scaleOf(k), 1.0f) << "cell " << k;
}

// With reduced motion the outline takes the new size at once and the grown board shows whole.
TEST_F(Board, WithReducedMotionAGrowthShowsAtOnce) {
    settings::setReducedMotion(true);
    startGame();
    levelUpTo(4);
    h.frames(2);
    engine::GameObject* shell = h.engine.find("GrowthShell");
    ASSERT_NE(shell, nullptr);
    EXPECT_FLOAT_EQ(shell->transform().localScale().x, 4.0f);
    ASSERT_TRUE(h.runUntil([&] { return !builder().busy(); }, 10.0));
    h.frames(2);
    EXPECT_TRUE(h.engine.find("GrowthShell") == nullptr);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ((*builder().allCubes)[size_t(k)]->getComponent<engine::MeshRenderer>()->drawScale,
                  1.0f)
            << "cell " << k;
    settings::setReducedMotion(false);
}

// The cubes a growth carries are the model's from the level-up on: a pause at once keeps them,
// and a drop onto them is refused, also while the board is still being rebuilt.
TEST_F(Board, CarriedCubesAreHeldThroughoutTheGrowth) {
    engine::prefs().setInt("savedSize", 3);
    engine::prefs().setInt("24", 1);
    engine::prefs().setInt("26", 1);
    startGame();
    levelUpTo(4);
    h.frames(1);
    h.engine.pauseApp(true);
    h.engine.pauseApp(false);
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 4);
    // Old 24 is (2, -2, 0), old 26 (2, -2, 2): new cells 40 and 42.
    EXPECT_EQ(engine::prefs().getInt("40"), 1);
    EXPECT_EQ(engine::prefs().getInt("42"), 1);
    ASSERT_TRUE(h.runUntil([&] { return !builder().busy(); }, 10.0));
    h.frames(1);
    const int before = occupiedCount();
    play::setCamera(20, 10);
    h.frames(2);
    slot(1).offerShape(0);
    ASSERT_TRUE(play::dragSlot(h, 1, 40));
    h.frames(2);
    EXPECT_EQ(occupiedCount(), before);
    EXPECT_EQ((*builder().allCubes)[40]->childCount(), 1u) << "one cube in the cell, not two";
    EXPECT_FALSE(slot(1).didUsed()) << "a refused drop offers the shape again";
}

TEST_F(Board, ResumedNormalGameRestoresItsCellsAndKeepsItsSave) {
    engine::prefs().setInt("savedSize", 3);
    engine::prefs().setInt("0", 1);
    engine::prefs().setInt("13", 1);
    engine::prefs().setFloat("lastScore", 42.0f);
    startGame();
    EXPECT_EQ(occupiedCount(), 2);
    EXPECT_TRUE(cell(0).locked);
    EXPECT_FLOAT_EQ(match().score(), 42.0f);
    EXPECT_EQ(h.component<engine::Label>("lblScore").text, "42") << "counted up fast";
    // A kill before the first drop must not lose the game: the save stays as it was.
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 3);
    EXPECT_EQ(engine::prefs().getInt("firstSave"), 1);
}

TEST_F(Board, DamagedSavedGamesStartANewGame) {
    struct Case {
        int size;
        float score;
    } cases[] = {
        {7, 10.0f}, {2, 10.0f}, {3, std::numeric_limits<float>::infinity()}, {4, std::nanf("")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        engine::resetAllClassWide();
        engine::prefs().setInt("savedSize", c.size);
        engine::prefs().setFloat("lastScore", c.score);
        engine::prefs().setInt("0", 1);
        h.engine.loadScene(names::kScene1);
        h.frames(1);
        startGame();
        EXPECT_EQ(builder().allCubes->size(), 27u);
        EXPECT_EQ(occupiedCount(), 0);
        EXPECT_FLOAT_EQ(match().score(), 0.0f);
        EXPECT_NE(std::find_if(
                      engine::logLines().begin(), engine::logLines().end(),
                      [](const std::string& l) { return l.rfind("SAVED GAME SET ASIDE", 0) == 0; }),
                  engine::logLines().end());
    }
}

TEST_F(Board, ColourGameBuildsFiveWithSixPlates) {
    startGame(true);
    EXPECT_EQ(builder().allCubes->size(), 125u);
    EXPECT_EQ(game::session().size(), 5);
    h.seconds(1.0);  // the plates grow
    ASSERT_EQ(builder().colorPlanes.size(), 6u);
    struct Case {
        int p;
        glm::vec3 pos;
    } cases[] = {{0, {2, -2, -0.45f}}, {4, {2, 0.45f, 2}}};
    for (const auto& c : cases) {
        engine::GameObject* plate = builder().colorPlanes[static_cast<size_t>(c.p)].get();
        ASSERT_NE(plate, nullptr);
        const glm::vec3 p = plate->transform().position();
        EXPECT_NEAR(p.x, c.pos.x, 1e-4f);
        EXPECT_NEAR(p.y, c.pos.y, 1e-4f);
        EXPECT_NEAR(p.z, c.pos.z, 1e-4f);
        EXPECT_EQ(plate->getComponent<ColorPlane>()->colorId, c.p + 1);
        // The face's colour (green for face 1, magenta for face 5), half see-through.
        glm::vec4 colour = colors::standardPalette()[static_cast<size_t>(c.p)];
        colour.w = 0.5f;
        EXPECT_EQ(plate->getComponent<engine::MeshRenderer>()->currentMaterial().color, colour);
        EXPECT_NEAR(plate->transform().localScale().x, 5.0f, 1e-4f);
        EXPECT_NEAR(plate->transform().localScale().z, 0.1f, 1e-4f);
    }
    EXPECT_NEAR(builder().colorPlanes[4]->transform().localEulerAngles().x, 90.0f, 1e-3f);
}

// From the builder's distance the whole board stays on a portrait screen whichever way the
// player turns it, the 5-cube of colour mode too.
TEST_F(Board, WholeBoardIsInViewFromEveryAngle) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour, 5" : "normal, 3");
        startGame(colour);
        h.seconds(1.5);  // the view widens for the board
        const int n = game::session().size();
        engine::Camera* cam = engine::Camera::main();
        ASSERT_NE(cam, nullptr);
        const glm::vec2 screen(engine::input().screenWidth(), engine::input().screenHeight());
        ASSERT_LT(screen.x / screen.y, 0.6f) << "not a portrait screen";
        for (const float pitch : {10.0f, 28.0f, 60.0f})
            for (float yaw = 0; yaw < 360; yaw += 22.5f) {
                play::setCamera(pitch, yaw);
                h.frames(1);
                for (int corner = 0; corner < 8; ++corner) {
                    const glm::vec3 p(corner & 1 ? n - 0.5f : -0.5f, corner & 2 ? 0.5f : 0.5f - n,
                                      corner & 4 ? n - 0.5f : -0.5f);
                    const glm::vec3 s = cam->worldToScreenPoint(p);
                    EXPECT_TRUE(s.x > 0 && s.x < screen.x && s.y > 0 && s.y < screen.y)
                        << "corner " << corner << " at pitch " << pitch << ", yaw " << yaw
                        << " is off screen at " << s.x << ", " << s.y;
                }
            }
        h.engine.reloadScene();
        h.frames(2);
    }
}

// However far the player zooms in, the view stays narrow and the eye far enough out that the
// board's near corner looks at most 1.6 times as big as its middle: no ballooning cubes.
TEST_F(Board, ZoomAndFieldOfViewKeepTheBoardUndistorted) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour, 5" : "normal, 3");
        startGame(colour);
        const float radius = 0.5f * std::sqrt(3.0f) * float(game::session().size());
        auto& orbit = h.component<H_camera>(names::kCameraRig);
        for (int i = 0; i < 60; ++i) h.key(engine::Key::Equals);
        h.seconds(2.0);
        engine::Camera* cam = engine::Camera::main();
        ASSERT_NE(cam, nullptr);
        EXPECT_LE(cam->fieldOfView, 56.5f);
        const float eye = glm::distance(cam->transform().position(),
                                        h.object("CubeCenter").transform().position());
        EXPECT_NEAR(eye, orbit.Zoom_min, 0.5f) << "zoomed all the way in";
        EXPECT_LE(eye / (eye - radius), 1.6f);
        h.engine.reloadScene();
        h.frames(2);
    }
}

TEST_F(Board, ColourResumeTakesColourNumbersAndSetsAsideBadOnes) {
    MainSingleton::setColorGameMode(true);
    engine::prefs().setInt("savedSizeColor", 5);
    engine::prefs().setInt("c0", 1);
    engine::prefs().setInt("cID0", 3);
    startGame(true);
    ASSERT_TRUE(cell(0).isOcuupied());
    EXPECT_EQ((*builder().allCubes)[0]->child(0)->getComponent<GameCube>()->colorNumber, 3);
    EXPECT_TRUE(game::playScreenNotice().empty());

    // A cube of colour 9 would never clear its line: the whole game is set aside, not resumed.
    engine::resetAllClassWide();
    MainSingleton::setColorGameMode(true);
    engine::prefs().setInt("savedSizeColor", 5);
    engine::prefs().setInt("cID0", 3);
    engine::prefs().setInt("c1", 1);
    engine::prefs().setInt("cID1", 9);
    h.engine.loadScene(names::kScene1);
    h.frames(1);
    startGame(true);
    EXPECT_EQ(occupiedCount(), 0);
    EXPECT_EQ(engine::prefs().getInt("savedSizeColor"), 0);
    EXPECT_TRUE(engine::logContains(
        "SAVED COLOUR GAME SET ASIDE: size 5, \"cID1\" = 9 is outside 1..6; starting a new one"))
        << engine::logLines().back();
    EXPECT_NE(game::playScreenNotice().find("set aside"), std::string::npos);
}

TEST_F(Board, CellDrawingFollowsTheModel) {
    startGame();
    MainCube& c = cell(4);
    game::session().board.place(4);
    h.frames(1);
    EXPECT_TRUE(c.isOcuupied());
    EXPECT_FALSE(c.drawingShown());
    game::session().board.clear(4);
    h.frames(1);
    EXPECT_FALSE(c.isOcuupied());
    EXPECT_TRUE(c.drawingShown());
}

TEST_F(Board, CentreBoxAlwaysHoldsTheOrigin) {
    startGame();
    std::vector<engine::Handle> four;
    for (glm::vec3 p :
         {glm::vec3(1, -1, 0), glm::vec3(2, -1, 0), glm::vec3(1, -2, 0), glm::vec3(2, -2, 0)}) {
        engine::GameObject& o = engine::createObject("p");
        o.transform().setPosition(p);
        four.push_back(o.handle());
    }
    MainCubeCreate::gameStarted = false;
    EXPECT_EQ(builder().CalculateAveragePos(four), glm::vec3(1, -1, 0));
    EXPECT_TRUE(MainCubeCreate::gameStarted);
}

// The lines cleared towards the next growth come back with the game: the top bar counts down
// from where it stood, on each board that grows.
TEST_F(Board, AResumedGameShowsTheSameLinesToGrow) {
    const struct {
        int size, successCounter;
        const char* shown;
    } cases[] = {{3, 5, "3 TO GROW"}, {4, 6, "10 TO GROW"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        h.engine.loadSceneNow(names::kScene1);  // from the menu, each time
        h.frames(1);
        auto& p = engine::prefs();
        p.setInt("savedSize", c.size);
        for (int k = 0; k < c.size * c.size * c.size; ++k) p.setInt(std::to_string(k), k == 1);
        p.setFloat("lastScore", 30.0f);
        p.setString("savedSlots", "0:1:0,1:2:0,2:3:0");
        p.setInt("successCounter", c.successCounter);
        startGame();
        EXPECT_EQ(match().lblLinesTop.get()->getComponent<engine::Label>()->text, c.shown);
    }
}

}  // namespace
