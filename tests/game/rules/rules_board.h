// A small board for the rules tests: the session's board shown in N^3 cells from the game's own
// templates, each placed cell holding a unit cube as its first child, the controllers on
// "Script" with the event pump, the three slots and a main camera whose one-shots are recorded.
#pragma once

#include <algorithm>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/render.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/model/board.h"
#include "game/model/shapes.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/play/match_control.h"
#include "game/play/save_game_system.h"
#include "game/reports/analytics_event_control.h"
#include "game/scenes/templates.h"

namespace rules_test {

inline glm::vec3 cellPosition(int n, int k) {
    return glm::vec3(model::cellPosition(n, k));
}
inline int cellIndex(int n, int x, int y, int z) {
    return model::cellIndex(n, {x, y, z});
}

inline engine::ClipRef clip(const std::string& name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->samples.assign(10, 0.0f);
    return c;
}

inline int shapeIndexOf(const std::string& pattern) {
    const auto& all = shapes::patterns();
    const auto it = std::find(all.begin(), all.end(), pattern);
    return it == all.end() ? -1 : int(it - all.begin());
}

// Each instance is a fresh run of the app: build one per test or per table row.
struct RulesBoard {
    engine::Harness h;
    engine::GameObject* scriptObject = nullptr;
    MainCubeCreate* builder = nullptr;
    MainControl* control = nullptr;
    MatchControl* match = nullptr;
    SaveGameSystem* saver = nullptr;
    SwipeButton* slots[3] = {};
    engine::GameObject* label = nullptr;
    int n = 0;

    RulesBoard() {
        auto& cam = engine::createObject("Main Camera");
        cam.tag = tags::kMainCamera;
        cam.addComponent<engine::Camera>();
        cam.addComponent<engine::AudioSource>();

        scriptObject = &engine::createObject(names::kScript);
        builder = &scriptObject->addComponent<MainCubeCreate>();
        control = &scriptObject->addComponent<MainControl>();
        match = &scriptObject->addComponent<MatchControl>();
        saver = &scriptObject->addComponent<SaveGameSystem>();
        scriptObject->addComponent<AnalyticsEventControl>();
        scriptObject->addComponent<game::EventPump>();
        // The builder and the placement controller are driven by hand here.
        builder->setEnabled(false);
        control->setEnabled(false);
        builder->cube = templates::cell(std::make_shared<engine::Material>());
        builder->gameCube = templates::unitCube();

        label = &engine::createObject("lblScore");
        label->addComponent<engine::Label>();
        match->lblScore = label->handle();
        match->clearSounds = {clip("line"), clip("lines2"), clip("lines3")};
        const char* slotNames[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
        for (int s = 0; s < 3; ++s) {
            auto& o = engine::createObject(slotNames[s]);
            slots[s] = &o.addComponent<SwipeButton>();
            slots[s]->setEnabled(false);  // offers only what a test gives it
        }
        match->topBar = engine::createObject("TopAdBar").handle();
        match->powerups = engine::createObject("Powerups").handle();
        match->button1 = slots[0]->handle();
        match->button2 = slots[1]->handle();
        match->button3 = slots[2]->handle();
        engine::prefs().setInt("firstTime3", 1);  // past the tutorial unless a test says otherwise
    }

    // Lets the last frame's destructions finish first: the engine, torn down while a destroyed
    // unit cube's cell is still alive, would free that cube twice.
    ~RulesBoard() { h.frames(1); }

    model::Session& session() { return game::session(); }

    // An empty board of size `size` in the session, shown as the builder shows it.
    void build(int size, bool colour = false) {
        session().mode = colour ? model::Mode::Colour : model::Mode::Normal;
        session().board = model::Board(size);
        showCells(size);
    }
    // Cells for a board of this size (the session's board is left as it is).
    void showCells(int size) {
        n = size;
        builder->cubeSize = size;
        if (builder->allCubes)
            for (engine::Handle& c : *builder->allCubes)
                if (c) engine::destroy(*c);
        const size_t cells = static_cast<size_t>(size * size * size);
        builder->allCubes = newCellArray(cells);
        for (size_t k = 0; k < cells; ++k) {
            engine::GameObject& c = engine::instantiate(builder->cube, cellPosition(size, int(k)));
            c.getComponent<MainCube>()->setPosition(model::cellPosition(size, int(k)));
            (*builder->allCubes)[k] = c.handle();
        }
    }

    engine::GameObject& cell(int k) { return *(*builder->allCubes)[static_cast<size_t>(k)]; }
    MainCube& cellState(int k) { return *cell(k).getComponent<MainCube>(); }

    // A cube in cell k of the session's board, and the unit cube a drop leaves in its cell.
    engine::GameObject& place(int k, int colour = 1) {
        session().board.place(k, session().colour() ? colour : 0);
        engine::GameObject& c = cell(k);
        engine::GameObject& unit = engine::instantiate(builder->gameCube, c.transform().position());
        unit.getComponent<GameCube>()->colorNumber = colour;
        unit.setParent(&c, true);
        cellState(k).setPlaced();
        return unit;
    }
    void placeAll(int colour = 1) {
        for (int k = 0; k < n * n * n; ++k) place(k, colour);
    }
    // Fills the whole board but the given cells.
    void fillExcept(const std::vector<int>& freeCells) {
        for (int k = 0; k < n * n * n; ++k)
            if (std::find(freeCells.begin(), freeCells.end(), k) == freeCells.end()) place(k);
    }

    // What the placement controller asks for after a drop.
    void pass() { match->CheckForMatch(); }

    // Completes the first line along Z on the board as it stands (growing the cells shown
    // first when a level-up grew the session's board) and runs the pass.
    void clearOneLine(int colour = 1) {
        if (session().size() != n) showCells(session().size());
        for (int k = 0; k < n; ++k) place(k, colour);
        pass();
    }

    // The end check a pass schedules, without the pass (a nearly full board would clear).
    void endCheck() { match->startRoutine(match->CheckEndTimer(0.3f)); }

    // Puts a catalogue shape on offer in slot s (0..2).
    void offer(int s, const std::string& pattern, int colour = 1) {
        const int shape = shapeIndexOf(pattern);
        ASSERT_GE(shape, 0) << pattern << " is no shape of the catalogue";
        session().offers[size_t(s)] = {shape, colour, false};
    }
    void offerNothing() { session().offers = {}; }

    // World positions of the vanishing copies, oldest first.
    std::vector<glm::vec3> copies() const {
        std::vector<glm::vec3> out;
        for (engine::GameObject* o : h.engine.roots())
            if (auto* gc = o->getComponent<GameCube>(); gc && gc->thisIsFakeShowCube)
                out.push_back(o->transform().position());
        return out;
    }

    void clearCopies() {
        for (engine::GameObject* o : h.engine.roots())
            if (auto* gc = o->getComponent<GameCube>(); gc && gc->thisIsFakeShowCube)
                engine::destroy(*o);
        h.frames(1);
    }

    std::vector<std::string> sounds() { return h.engine.audio().takePlayed(); }

    // The analytics events delivered since the last call, oldest first.
    static std::vector<std::string> takeEvents() {
        game::deliverEvents();
        std::vector<std::string> out = AnalyticsEventControl::consumed.get();
        AnalyticsEventControl::consumed->clear();
        return out;
    }

    std::string labelText() const { return label->getComponent<engine::Label>()->text; }
};

}  // namespace rules_test
