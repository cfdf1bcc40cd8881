// The scrolling texture and the spinning menu cube.
#include "game/camera/decor.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/render.h"
#include "engine/time.h"
#include "tests/game/camera/camera_bench.h"

namespace {

class Decor : public ::testing::Test {
  protected:
    engine::Harness h;
};

TEST_F(Decor, TextureOffsetComesBackOneUnitOnlyOnceItPassesOne) {
    // A frame takes back one unit at most, and only past 1 or -1: 0.5 + 0.5 stays at 1.0, then 1.5
    // becomes 0.5; 2.5 becomes 1.5 and needs the next frame to reach 0.5; -1.4 becomes -0.4.
    struct Case {
        const char* what;
        std::vector<glm::vec2> speeds;  // one per 1-second frame
        std::vector<float> x;
        float y;
    } cases[] = {
        {"0.6 a second", {{0.6f, 0}, {0.6f, 0}, {0.6f, 0}, {0.6f, 0}}, {0.6f, 0.2f, 0.8f, 0.4f}, 0},
        {"exactly 1 stays", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}}, {0.5f, 1.0f, 0.5f}, 0},
        {"backwards", {{-0.7f, 0}, {-0.7f, 0}}, {-0.7f, -0.4f}, 0},
        {"one unit per frame", {{2.5f, 0}, {0, 0}}, {1.5f, 0.5f}, 0},
        {"both axes", {{0.6f, -0.6f}, {0.6f, -0.6f}}, {0.6f, 0.2f}, -0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::GameObject& o = engine::createObject("Water");
        auto& r = o.addComponent<engine::MeshRenderer>();
        // The scroll must start from zero and not from the material's own offset, so the material
        // gets one that has to be ignored.
        r.sharedMaterial()->textureOffset = {0.3f, 0.3f};
        auto& scroll = o.addComponent<H_TexTranslating>();
        EXPECT_EQ(r.currentMaterial().textureOffset, glm::vec2(0.0f));
        for (size_t i = 0; i < c.speeds.size(); ++i) {
            scroll.Speed = c.speeds[i];
            // With a frame of 1 second the speed is the step itself. update is called by hand, so
            // no engine frame scrolls a second time.
            engine::time().deltaTime = 1.0f;
            scroll.update();
            EXPECT_NEAR(r.currentMaterial().textureOffset.x, c.x[i], 1e-5f) << "frame " << i;
        }
        EXPECT_NEAR(r.currentMaterial().textureOffset.y, c.y, 1e-5f);
    }
}

TEST_F(Decor, ScrollingOneSurfaceLeavesOthersWithTheSameMaterialAlone) {
    auto shared = std::make_shared<engine::Material>();
    engine::GameObject& a = engine::createObject("A");
    engine::GameObject& b = engine::createObject("B");
    // Both renderers start with the same material object. The scroll has to write to a material of
    // A's own, or B's offset would move along with it.
    a.addComponent<engine::MeshRenderer>().setSharedMaterial(shared);
    b.addComponent<engine::MeshRenderer>().setSharedMaterial(shared);
    a.addComponent<H_TexTranslating>().Speed = {0.5f, 0.25f};
    h.frames(30);
    EXPECT_GT(a.getComponent<engine::MeshRenderer>()->currentMaterial().textureOffset.x, 0.2f);
    EXPECT_EQ(b.getComponent<engine::MeshRenderer>()->currentMaterial().textureOffset,
              glm::vec2(0.0f));
}

TEST_F(Decor, MenuCubeSpinsAboutItsOwnForwardAxis) {
    engine::GameObject& cube = engine::createObject("MenuCube");
    const glm::quat tilted = engine::quatFromEuler({30, 45, 0});
    cube.transform().setRotation(tilted);
    cube.addComponent<MainMenuCube>().rotSpeed = 90.0f;
    h.seconds(1.0);
    // A turn about the object's own axis is multiplied on the right: 90 degrees a second for 1
    // second is a quarter turn applied before the tilt. On the left it would turn about the
    // world's Z axis and swing the forward axis too.
    const glm::quat expected = tilted * engine::quatFromEuler({0, 0, 90});
    EXPECT_LT(camera_bench::angleBetween(cube.transform().rotation(), expected), 0.01f);
    EXPECT_LT(glm::length(cube.transform().forward() - tilted * glm::vec3(0, 0, 1)), 1e-4f)
        << "the forward axis itself does not move";
}

}  // namespace
