// A cleared cube's burst as a player sees it, on a real offscreen frame: the flash is brighter
// than the cube at rest, and the swelling copy and its shards cover pixels the cube never did.
#include <gtest/gtest.h>

#include "engine/render.h"
#include "game/board/clear_burst.h"
#include "tests/platform/gl_test_support.h"

namespace {

const glm::vec4 kBackground{0.1f, 0.2f, 0.3f, 1.0f};

class BurstPixels : public zentrel_test::OffscreenWindow {};

bool background(glm::vec4 px) {
    return zentrel_test::near(px, kBackground, 0.02f);
}

TEST_F(BurstPixels, TheFlashIsBrighterAndTheBurstReachesBeyondTheCube) {
    addCamera(kBackground, {0, 0, -8});
    engine::GameObject& unit = engine::createObject("Unit");
    unit.transform().setLocalScale(glm::vec3(0.94f));
    auto& r = unit.addComponent<engine::MeshRenderer>();
    r.material().color = {0.7f, 0.15f, 0.2f, 1.0f};
    const engine::Image rest = frame();
    const glm::vec2 middle(rest.width / 2.0f, rest.height / 2.0f);
    const glm::vec4 restMiddle = at(rest, middle);
    ASSERT_FALSE(background(restMiddle)) << "the cube is not in view";

    unit.addComponent<ClearBurst>().begin(0, false, false);
    const engine::Image flash = frame();
    const glm::vec4 flashMiddle = at(flash, middle);
    EXPECT_GT(flashMiddle.y, restMiddle.y + 0.2f) << "no flash";
    EXPECT_GT(flashMiddle.z, restMiddle.z + 0.2f) << "no flash";

    h.seconds(0.2);
    const engine::Image mid = frame();
    int beyond = 0, changed = 0;
    for (int y = 0; y < rest.height; ++y)
        for (int x = 0; x < rest.width; ++x) {
            const glm::vec4 a = rest.pixel(x, y), b = mid.pixel(x, y);
            if (!zentrel_test::near(a, b, 0.02f)) ++changed;
            if (background(a) && !background(b)) ++beyond;
        }
    EXPECT_GT(beyond, rest.width * rest.height / 500) << "nothing drawn beyond the cube";
    EXPECT_GT(changed, beyond);

    // Once it is over nothing of it is left on screen.
    h.seconds(ClearBurst::kLife);
    const engine::Image after = frame();
    EXPECT_TRUE(background(at(after, middle)));
}

}  // namespace
