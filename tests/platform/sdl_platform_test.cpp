// The window's lifecycle as the app loop sees it: pause on focus loss, stop on close or SIGTERM.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "engine/platform/gl_renderer.h"
#include "tests/platform/gl_test_support.h"

using namespace engine;

namespace {

// Feeds SDL events to an open SdlPlatform and checks what the app loop would read back after a
// pump: whether to go on, whether the engine is paused, whether the window is hidden and whether a
// frame was drawn. The Lifecycle tests share a fixture that supplies the platform, the harness h
// and the input and renderer, and they queue an event first and pump second. The Window tests
// build their own platform, as they vary how it is opened. Where such a test expects open to
// succeed, a Harness is made first, because open fails without an engine.
class Lifecycle : public zentrel_test::OffscreenWindow {
  protected:
    // The zeroed event carries windowID 0, which is no real window's id, so these tests rely on
    // the pump acting on it without matching it to the open window.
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
    // No second close event is queued, so this false has to come from state the platform keeps.
    EXPECT_FALSE(platform.pumpEvents());
}

TEST_F(Lifecycle, SigtermStopsThePump) {
    // raise returns after the handler has run, so the very next pump must see it. Under the
    // default action the signal would end the test process.
    std::raise(SIGTERM);
    EXPECT_FALSE(platform.pumpEvents());
}

TEST_F(Lifecycle, ScreenSizeFollowsTheDrawableEvenAfterANewEngine) {
    EXPECT_EQ(input().screenWidth(), platform.drawableWidth());
    EXPECT_EQ(input().screenHeight(), platform.drawableHeight());
    input().setScreenSize(1080, 1920);  // what a freshly made Engine would set
    // No resize event is pushed, so the pump has to put the size right by itself.
    ASSERT_TRUE(platform.pumpEvents());
    EXPECT_EQ(input().screenWidth(), platform.drawableWidth());
    EXPECT_EQ(renderer().targetWidth(), platform.drawableWidth());
}

// Nothing of a hidden window can be seen, so the loop runs no frames; seen again, it must be
// drawn again even though nothing in the scene changed, as its old picture may be gone.
TEST_F(Lifecycle, HiddenWhileMinimisedUnmappedOrInTheBackgroundAndRedrawnWhenSeenAgain) {
    struct Case {
        const char* what;
        Uint32 hideType, showType;  // SDL_WINDOWEVENT or an app event
        Uint8 hide, show;
    };
    const Case cases[] = {
        {"minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED,
         SDL_WINDOWEVENT_RESTORED},
        {"unmapped", SDL_WINDOWEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN,
         SDL_WINDOWEVENT_SHOWN},
        {"in the background", SDL_APP_DIDENTERBACKGROUND, SDL_APP_DIDENTERFOREGROUND, 0, 0},
    };
    // The window member is filled in whatever the type; for the two app events what is 0, which
    // leaves it as initialised.
    auto push = [](Uint32 type, Uint8 what) {
        SDL_Event e{};
        e.type = type;
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    ASSERT_TRUE(platform.pumpEvents());  // whatever the window said of itself on opening
    h.frames(1);
    // The first frame uses up the redraw owed from opening. The second has nothing new to show, so
    // a later drawn can be put down to the window being seen again.
    h.frames(1);
    ASSERT_FALSE(renderer().stats().drawn) << "nothing changed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.hideType, c.hide);
        ASSERT_TRUE(platform.pumpEvents());
        EXPECT_TRUE(platform.hidden());
        EXPECT_TRUE(platform.hadEvents());
        push(c.showType, c.show);
        ASSERT_TRUE(platform.pumpEvents());
        EXPECT_FALSE(platform.hidden());
        h.frames(1);
        EXPECT_TRUE(renderer().stats().drawn);
        // A second frame must be idle again: the redraw is owed once, and the next case starts
        // from this state.
        h.frames(1);
        EXPECT_FALSE(renderer().stats().drawn);
    }
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    ASSERT_TRUE(platform.pumpEvents());
    h.frames(1);
    EXPECT_TRUE(renderer().stats().drawn) << "an exposed window is drawn again";
}

// Between frames the loop sleeps in the event wait: an event ends it at once, and without one
// it lasts about as long as asked.
TEST_F(Lifecycle, WaitingForEventsEndsWithAnEventOrItsTime) {
    // Empties the queue, as an event left from opening would end the first wait at once.
    ASSERT_TRUE(platform.pumpEvents());
    auto timed = [&](double seconds) {
        const Uint64 start = SDL_GetTicks64();
        const bool got = platform.waitForEvents(seconds);
        return std::pair{got, static_cast<double>(SDL_GetTicks64() - start) / 1000.0};
    };
    const auto [none, slept] = timed(0.1);
    EXPECT_FALSE(none);
    // The lower bound sits a little under the 0.1 s asked, to allow for timer rounding; the upper
    // one leaves room for a busy machine.
    EXPECT_GE(slept, 0.08);
    EXPECT_LT(slept, 0.5);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    // Asking for 5 s against a limit of 0.5 s means that a wait which ignores the event can't
    // pass.
    const auto [got, waited] = timed(5.0);
    EXPECT_TRUE(got);
    EXPECT_LT(waited, 0.5);
    // The wait must not swallow the event that ended it: the pump afterwards still has to report
    // it.
    ASSERT_TRUE(platform.pumpEvents());
    EXPECT_TRUE(platform.hadEvents());
}

TEST(Window, OffscreenOptionNeedsNoDisplayOrEnvironment) {
    zentrel_test::useHeadlessDevices();
    // Comes after useHeadlessDevices, so the driver is chosen by the option and not by a variable
    // set there.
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

// An X server of its own and no window manager: nobody grants a full-screen request there.
TEST(Window, FullScreenThatIsNotGrantedLaysOutForTheWindowAsItIs) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                          "1920x1080x24", "-nolisten",  "tcp",      nullptr};
    pid_t xvfb = 0;
    if (posix_spawnp(&xvfb, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        close(fds[0]);
        close(fds[1]);
        GTEST_SKIP() << "needs Xvfb";
    }
    // The child holds its own copy of the write end. Were this one left open, fgets would block
    // for ever if Xvfb died without writing, as the pipe would never reach its end.
    close(fds[1]);
    char display[16] = {};
    FILE* f = fdopen(fds[0], "r");
    // Xvfb writes its display number to the pipe once it is ready, so this read is also the wait
    // for the server.
    const bool started = f && std::fgets(display, sizeof display, f);
    if (f) std::fclose(f);
    if (!started) {
        waitpid(xvfb, nullptr, 0);
        GTEST_SKIP() << "Xvfb did not start";
    }
    // Cuts the newline: "99\n" becomes "99" and DISPLAY ":99".
    display[std::strcspn(display, "\n")] = 0;
    setenv("DISPLAY", (std::string(":") + display).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // The inner block destroys the platform and the harness while the X server still runs; it
        // is killed only after.
        Harness h;
        engine::platform::SdlPlatform p;
        engine::platform::WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.vsync = false;
        if (p.open(o)) {
            for (int i = 0; i < 5; ++i) p.pumpEvents();
            p.setFullscreen(true);
            for (int i = 0; i < 5; ++i) p.pumpEvents();
            // The screen is 1920x1080, so a layout that took the request as granted would show
            // that size here instead of 1280x720.
            EXPECT_EQ(p.drawableWidth(), 1280);
            EXPECT_EQ(p.drawableHeight(), 720);
            EXPECT_EQ(input().screenWidth(), 1280);
            EXPECT_EQ(input().screenHeight(), 720);
            p.close();
        } else {
            ADD_FAILURE() << "no window on Xvfb";
        }
    }
    unsetenv("DISPLAY");
    kill(xvfb, SIGTERM);
    // Reaps the server, so no zombie outlives the test.
    waitpid(xvfb, nullptr, 0);
}

}  // namespace
