// The main scene in a real offscreen window, for tests that look at the game or its window.
#pragma once

#include "../platform/gl_test_support.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"
#include "game/play/match_control.h"
#include "game/scenes/main_scene.h"

class GameWindow : public zentrel_test::OffscreenWindow {
  protected:
    void SetUp() override {
        OffscreenWindow::SetUp();
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kScene1);
    }
    void startGame(bool colour = false) {
        startPlay(colour);
        ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 10.0));
    }
};
