// The window's lifecycle as the app loop sees it: pause on focus loss, stop on close or SIGTERM.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "engine/log.h"
#include "engine/platform/gl_renderer.h"
#include "tests/platform/gl_test_support.h"

using namespace engine;

namespace {

class Lifecycle : public zentrel_test::OffscreenWindow {
  protected:
    static void pushWindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
};

TEST_F(Lifecycle, FocusLossPausesTheAppAndFocusResumesIt) {
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(platform.pumpEvents());
    EXPECT_TRUE(h.engine.appPaused());
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(platform.pumpEvents());
    EXPECT_FALSE(h.engine.appPaused());
}

TEST_F(Lifecycle, ClosingTheWindowStopsThePumpForGood) {
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(platform.pumpEvents());
    EXPECT_FALSE(platform.pumpEvents());
}

TEST_F(Lifecycle, SigtermStopsThePump) {
    std::raise(SIGTERM);
    EXPECT_FALSE(platform.pumpEvents());
}

TEST_F(Lifecycle, ScreenSizeFollowsTheDrawableEvenAfterANewEngine) {
    EXPECT_EQ(input().screenWidth(), platform.drawableWidth());
    EXPECT_EQ(input().screenHeight(), platform.drawableHeight());
    input().setScreenSize(1080, 1920);  // what a freshly made Engine would set
    ASSERT_TRUE(platform.pumpEvents());
    EXPECT_EQ(input().screenWidth(), platform.drawableWidth());
    EXPECT_EQ(renderer().targetWidth(), platform.drawableWidth());
}

TEST(Window, OffscreenOptionNeedsNoDisplayOrEnvironment) {
    zentrel_test::useHeadlessDevices();
    unsetenv("SDL_VIDEODRIVER");
    Harness h;
    engine::platform::SdlPlatform p;
    engine::platform::WindowOptions o;
    o.offscreen = true;
    ASSERT_TRUE(p.open(o));
    bool offscreen = false;
    for (const auto& l : logLines())
        offscreen =
            offscreen || (l.rfind("WINDOW:", 0) == 0 && l.find("offscreen") != std::string::npos);
    EXPECT_TRUE(offscreen);
    ASSERT_TRUE(p.pumpEvents());
    h.frames(1);
    p.present();
    EXPECT_GT(p.secondsToFirstFrame(), 0.0);
}

TEST(Window, OpeningNeedsAnEngine) {
    zentrel_test::useHeadlessDevices();
    engine::platform::SdlPlatform p;
    EXPECT_FALSE(p.open());
    EXPECT_FALSE(p.isOpen());
    EXPECT_FALSE(p.pumpEvents());
}

}  // namespace
