// The main scene in a headless engine, with a game started and its board built.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/harness.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/play/match_control.h"
#include "game/reports/analytics_event_control.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_driver.h"

class PuzzleFixture : public ::testing::Test {
  protected:
    engine::Harness h;

    void SetUp() override {
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kScene1);
        h.frames(1);
    }

    // Starts a game and runs until its board stands.
    void startGame(bool colour = false) {
        startPlay(colour);
        ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 20.0));
        h.seconds(2.0);  // the camera glides onto the board
    }

    // A tap on the centre of the named widget, as a finger would.
    void click(const std::string& name) {
        const glm::vec3 p = h.object(name).transform().position();
        h.tap(engine::ui().canvasToScreen({p.x, p.y}));
    }
    // Whether an analytics event of that name has been raised since the list was last cleared.
    bool raised(const std::string& e) {
        const auto& c = AnalyticsEventControl::consumed.get();
        return std::find(c.begin(), c.end(), e) != c.end();
    }

    MainCubeCreate& builder() { return h.component<MainCubeCreate>(names::kScript); }
    MainControl& control() { return h.component<MainControl>(names::kScript); }
    MatchControl& match() { return h.component<MatchControl>(names::kScript); }
    SwipeButton& slot(int i) {
        const char* n[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
        return h.component<SwipeButton>(n[i - 1]);
    }
    MainCube& cell(int k) {
        return *(*builder().allCubes)[static_cast<size_t>(k)]->getComponent<MainCube>();
    }
    int occupiedCount() {
        int n = 0;
        for (auto& c : *builder().allCubes)
            if (c && c->getComponent<MainCube>()->isOcuupied()) ++n;
        return n;
    }
};
