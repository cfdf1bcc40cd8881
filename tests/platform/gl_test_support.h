// A real window for renderer tests: SDL's offscreen driver (a GL context with no display), a
// silent audio device, and a fresh engine from the test bench.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/vec4.hpp>
#include <string>

#include "engine/camera.h"
#include "engine/harness.h"
#include "engine/image.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/sdl_platform.h"
#include "engine/ui.h"

namespace zentrel_test {

inline void useHeadlessDevices(const char* audioDriver = "dummy") {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
}

class OffscreenWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        useHeadlessDevices();
        engine::platform::WindowOptions o;
        o.vsync = false;
        o.gles = gles();
        ASSERT_TRUE(platform.open(o)) << "no offscreen GL context";
        ASSERT_TRUE(platform.pumpEvents());
    }
    void TearDown() override { platform.close(); }
    virtual bool gles() const { return false; }

    engine::platform::GlRenderer& renderer() { return *platform.renderer(); }

    // Runs one frame and reads back what it drew.
    engine::Image frame() {
        h.frames(1);
        platform.present();
        return renderer().capture();
    }

    engine::Camera& addCamera(glm::vec4 background, glm::vec3 position = {0, 0, -10}) {
        engine::GameObject& o = engine::createObject("Main Camera");
        o.tag = "MainCamera";
        o.transform().setPosition(position);
        auto& c = o.addComponent<engine::Camera>();
        c.backgroundColor = background;
        return c;
    }

    engine::GameObject& uiObject(const std::string& name, glm::vec2 canvas,
                                 engine::GameObject* parent = nullptr) {
        engine::GameObject& o = engine::createObject(name, parent);
        o.layer = engine::kUiLayer;
        o.transform().setPosition(glm::vec3(canvas, 0.0f));
        return o;
    }

    // The pixel under a screen point (pixels, bottom-left origin) of a captured frame.
    static glm::vec4 at(const engine::Image& img, glm::vec2 screen) {
        return img.pixel(static_cast<int>(screen.x), img.height - 1 - static_cast<int>(screen.y));
    }

    engine::Harness h;  // before the window, so the window closes first
    engine::platform::SdlPlatform platform;
};

inline ::testing::AssertionResult near(glm::vec4 got, glm::vec4 want, float tol) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x
                   << ", " << want.y << ", " << want.z << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace zentrel_test
