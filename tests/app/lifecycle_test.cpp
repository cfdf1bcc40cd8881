// The window's life reaching the game: a minimise saves the game through the pause handler, a
// close ends the loop and the quit handlers save it again.
#include <SDL2/SDL.h>

#include "engine/log.h"
#include "engine/store.h"
#include "game/board/main_cube_create.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/play/match_control.h"
#include "game/reports/analytics_event_control.h"
#include "game/scenes/main_scene.h"
#include "game_window.h"

namespace {

class GameLifecycle : public GameWindow {
  protected:
    void SetUp() override {
        GameWindow::SetUp();
        startGame();
    }
    void pushWindowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        e.window.windowID = 0;
        SDL_PushEvent(&e);
    }
};

TEST_F(GameLifecycle, MinimiseRunsThePauseHandlerAndRestoreResumes) {
    engine::clearLog();
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(platform.pumpEvents());
    EXPECT_TRUE(h.engine.appPaused());
    EXPECT_TRUE(engine::logContains("SAVING PAUSE"));
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 3) << "the game in progress was saved";
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(platform.pumpEvents());
    EXPECT_FALSE(h.engine.appPaused());
}

TEST_F(GameLifecycle, ClosingTheWindowEndsTheLoopAndTheQuitHandlersSave) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(platform.pumpEvents()) << "the main loop stops";
    // What the app does once its loop has stopped.
    h.engine.quitApp();
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 3);
    EXPECT_TRUE(engine::logContains("SAVE NORMAL"));
    game::deliverEvents();
    ASSERT_FALSE(AnalyticsEventControl::consumed->empty());
    EXPECT_EQ(AnalyticsEventControl::consumed->back(), "application_quit");
}

}  // namespace
