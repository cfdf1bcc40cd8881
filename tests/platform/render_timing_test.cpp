// Start-up and render timings on the offscreen driver. Not part of the suite's verdict; run with
//   zentrel_tests --gtest_also_run_disabled_tests --gtest_filter='RenderTiming.*'
// ZENTREL_SCREENSHOT=path also saves the measured board for a look.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/render.h"
#include "engine/sprites.h"
#include "tests/platform/gl_test_support.h"

using namespace engine;

namespace {

// Sorts its own copy, so the caller's samples stay in the order measured. An even count takes the
// upper of the two middle values: 120 samples give index 60, 7 give index 3. No samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Fills the scene with 125 translucent cells, 50 opaque cubes inside them, ten buttons with icon
// and caption, and a score label, so that the timings cover cubes, sprites and text together.
void buildBoard() {
    GameObject& camObject = createObject("Main Camera");
    camObject.tag = "MainCamera";
    camObject.transform().setPosition({6.0f, 7.0f, -9.0f});
    camObject.transform().setEulerAngles({30.0f, -32.0f, 0.0f});
    camObject.addComponent<Camera>().backgroundColor = {0.12f, 0.14f, 0.2f, 1.0f};
    const glm::vec4 palette[] = {{0.95f, 0.3f, 0.3f, 1},
                                 {0.3f, 0.8f, 0.4f, 1},
                                 {0.3f, 0.5f, 0.95f, 1},
                                 {0.95f, 0.8f, 0.25f, 1},
                                 {0.7f, 0.4f, 0.9f, 1}};
    int placed = 0;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            for (int z = 0; z < 5; ++z) {
                GameObject& cell = createObject("cell");
                // Taking 2 away turns the indices 0 to 4 into -2 to 2, which centres the board on
                // the origin.
                cell.transform().setPosition({x - 2.0f, y - 2.0f, z - 2.0f});
                auto& mr = cell.addComponent<MeshRenderer>();
                mr.translucent = true;
                mr.material().color = {0.8f, 0.9f, 1.0f, 0.12f};
                // The two lowest layers have 5 x 2 x 5 = 50 cells, so the layer test and the limit
                // of 50 agree; raising one alone adds no cubes.
                if (y < 2 && placed < 50) {
                    GameObject& cube = createObject("cube", &cell);
                    cube.transform().setLocalScale(glm::vec3(0.96f));
                    // z is the innermost loop and runs over five cells, so placed % 5 equals z and
                    // each row along z shows the whole palette.
                    cube.addComponent<MeshRenderer>().material().color = palette[placed % 5];
                    ++placed;
                }
            }
    registerSprite("timing.panel",
                   roundedRect(160, 160, {{1, 1, 1, 0.9f}, 28.0f, 3.0f, {0, 0, 0, 0.3f}, 6.0f}));
    using namespace engine::icons;
    const char32_t icons[] = {kHome, kPause, kSettings, kStar, kShare, kVolumeUp, kCoin, kTrophy};
    // Registers eight icons for ten buttons; the i % 8 below gives buttons 8 and 9 icons 0 and 1
    // again.
    for (int i = 0; i < 8; ++i)
        registerSprite("timing.icon" + std::to_string(i), icon(icons[i], 96));
    for (int i = 0; i < 10; ++i) {
        GameObject& b = createObject("button");
        b.layer = kUiLayer;
        // Ten buttons 90 apart run from -405 to 405, centred on 0. At 84 wide they leave gaps of
        // 6.
        b.transform().setPosition({-405.0f + 90.0f * i, -820.0f, 0.0f});
        auto& s = b.addComponent<Sprite>();
        s.spriteName = "timing.panel";
        s.width = s.height = 84.0f;
        s.color = palette[i % 5];
        GameObject& ic = createObject("icon", &b);
        ic.layer = kUiLayer;
        auto& is = ic.addComponent<Sprite>();
        is.spriteName = "timing.icon" + std::to_string(i % 8);
        is.width = is.height = 56.0f;
        is.depth = 1;
        GameObject& cap = createObject("caption", &b);
        cap.layer = kUiLayer;
        cap.transform().setLocalPosition({0.0f, 70.0f, 0.0f});
        auto& l = cap.addComponent<Label>();
        l.text = std::to_string(i * 7);
        l.fontSize = 30.0f;
    }
    GameObject& score = createObject("score");
    score.layer = kUiLayer;
    score.transform().setPosition({0.0f, 780.0f, 0.0f});
    auto& l = score.addComponent<Label>();
    l.text = "Score 12 345";
    l.fontSize = 90.0f;
    l.bold = true;
    l.width = 900.0f;
}

TEST(RenderTiming, DISABLED_StartUpAndBoardFrame) {
    zentrel_test::useHeadlessDevices();
    std::vector<double> firstFrame;
    // Each run builds a new harness and platform and drops them at the end of the pass, so all
    // seven go through the whole start. Vsync is off, or waiting for the display would count too.
    for (int run = 0; run < 7; ++run) {
        Harness h;
        engine::platform::SdlPlatform p;
        engine::platform::WindowOptions o;
        o.vsync = false;
        ASSERT_TRUE(p.open(o));
        p.pumpEvents();
        h.frames(1);
        p.present();
        firstFrame.push_back(p.secondsToFirstFrame() * 1000.0);
    }
    // The first run is also printed by itself, because costs paid once per process, such as
    // loading libraries, can land on it and the median would hide them.
    std::printf("SDL init to first presented frame: first run %.1f ms, median of 7 %.1f ms\n",
                firstFrame[0], median(firstFrame));

    // Measures the same board with and without multisampling, in a new window each time.
    for (int samples : {4, 0}) {
        Harness h;
        engine::platform::SdlPlatform p;
        engine::platform::WindowOptions o;
        o.vsync = false;
        o.msaaSamples = samples;
        ASSERT_TRUE(p.open(o));
        p.pumpEvents();
        buildBoard();
        std::vector<double> cpu, submit, whole;
        for (int i = 0; i < 120; ++i) {
            p.pumpEvents();
            // The clock starts after the events are handled, so they don't count towards the
            // frame.
            const auto t0 = std::chrono::steady_clock::now();
            h.frames(1);
            // GL calls may return before the work is done. Without glFinish the clock would stop
            // when the commands were queued, not when they were drawn. Presenting comes later and
            // stays out of this time.
            glFinish();
            whole.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            // These are the renderer's own times for the frame just drawn, taken each pass to get
            // a median beside the whole-frame one.
            cpu.push_back(p.renderer()->stats().wallMs);
            submit.push_back(p.renderer()->stats().submitMs);
            p.present();
        }
        // The counts come from the last frame alone, which is enough because the board isn't
        // changed between frames.
        const auto& s = p.renderer()->stats();
        std::printf(
            "board %dx%d, MSAA %d: %d opaque + %d translucent, %d widgets (%d glyphs), %d draw "
            "calls\n",
            p.drawableWidth(), p.drawableHeight(), samples, s.opaqueInstances,
            s.translucentInstances, s.widgets, s.glyphs, s.drawCalls);
        std::printf(
            "  medians: render() %.2f ms, of which scene walk + draw submission %.2f ms; whole "
            "frame to "
            "glFinish %.2f ms\n",
            median(cpu), median(submit), median(whole));
        const char* shot = std::getenv("ZENTREL_SCREENSHOT");
        // Saves in the multisampled pass only, so the second pass can't write over the picture.
        if (shot && samples > 0) {
            EXPECT_TRUE(p.screenshot(shot));
        }
    }
}

}  // namespace
