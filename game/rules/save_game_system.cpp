#include "game/rules/save_game_system.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/main_singleton.h"
#include "game/pieces/game_cube.h"
#include "game/pieces/main_control.h"
#include "game/rules/match_control.h"

namespace {

constexpr int kMaxCells = 125;

enum class CellKey { Occupancy, Occupied, ColourId };

// Cell keys are made once: a save writes up to 250 of them after every drop.
const std::string& cellKey(CellKey kind, int k) {
    struct Keys {
        std::string plain[kMaxCells], c[kMaxCells], cId[kMaxCells];
        Keys() {
            for (int i = 0; i < kMaxCells; ++i) {
                plain[i] = std::to_string(i);
                c[i] = "c" + plain[i];
                cId[i] = "cID" + plain[i];
            }
        }
    };
    static const Keys keys;
    switch (kind) {
        case CellKey::Occupied:
            return keys.c[k];
        case CellKey::ColourId:
            return keys.cId[k];
        default:
            return keys.plain[k];
    }
}

// The board the builder has finished and nobody is tearing down: its cells, its size and the
// occupancy array all describe the same board. Anything else would store a saved game whose
// size and cells disagree.
bool boardIsWhole(const MainCubeCreate* builder, const MainControl* control, bool colour) {
    if (!builder || !control || builder->busy() || builder->growing()) return false;
    const int n = builder->cubeSize;
    if (colour ? n != 5 : (n < 3 || n > 5)) return false;
    const size_t cells = static_cast<size_t>(n * n * n);
    if (!builder->allCubes || builder->allCubes->size() != cells) return false;
    if (!control->allCubeBools || control->allCubeBools->size() != cells) return false;
    for (const engine::Handle& h : *builder->allCubes) {
        engine::GameObject* cell = h.get();
        if (!cell || cell->destroyPending()) return false;
    }
    return true;
}

// Colour number of the unit cube in a cell, or 0 when it holds no cube that has one.
int unitColour(const engine::Handle& cellHandle) {
    engine::GameObject* cell = cellHandle.get();
    if (!cell || cell->childCount() == 0) return 0;
    engine::GameObject* unit = cell->child(0);
    if (unit->destroyPending()) return 0;
    auto* gc = unit->getComponent<GameCube>();
    if (!gc || gc->colorNumber < 1 || gc->colorNumber > 6) return 0;
    return gc->colorNumber;
}

}  // namespace

void SaveGameSystem::SaveNow() {
    engine::GameObject* script = engine::find(names::kScript);
    auto* match = script ? script->getComponent<MatchControl>() : nullptr;
    if (!match) return;
    auto& prefs = engine::prefs();
    const bool colour = MainSingleton::colorGameMode;

    if (match->gameover) {
        // A finished game is never resumed.
        engine::log("ALLREADY GAMEOVER");
        if (colour) {
            prefs.setInt("savedSizeColor", 0);
            prefs.setFloat("lastScoreColor", 0.0f);
        } else {
            AnalyticsEventControl::sessionTime = 0.0f;
            prefs.setFloat("sessionTime", 0.0f);
            prefs.setInt("savedSize", 0);
            prefs.setFloat("lastScore", 0.0f);
        }
        prefs.save();
        return;
    }

    auto* builder = script->getComponent<MainCubeCreate>();
    auto* control = script->getComponent<MainControl>();
    // No board yet, or one being grown: the saved game already stored is the better one.
    if (!boardIsWhole(builder, control, colour)) return;

    savedGrids = control->allCubeBools;
    const std::vector<bool>& flags = *savedGrids;
    const int cells = static_cast<int>(flags.size());
    if (colour) {
        savedGridsColorId.assign(flags.size(), 0);
        for (int k = 0; k < cells; ++k)
            if (flags[static_cast<size_t>(k)])
                savedGridsColorId[static_cast<size_t>(k)] =
                    unitColour((*builder->allCubes)[static_cast<size_t>(k)]);
        savedSize = 5;
        // A flagged cell without a coloured cube is stored free: a cube of no colour could
        // never clear its line after a resume.
        for (int k = 0; k < cells; ++k)
            prefs.setInt(cellKey(CellKey::Occupied, k),
                         savedGridsColorId[static_cast<size_t>(k)] > 0 ? 1 : 0);
        for (int k = 0; k < cells; ++k)
            prefs.setInt(cellKey(CellKey::ColourId, k), savedGridsColorId[static_cast<size_t>(k)]);
        prefs.setInt("savedSizeColor", savedSize);
        prefs.setFloat("lastScoreColor", match->scoreRubic);
        prefs.save();
        engine::log("SAVE RUBIC");
        return;
    }

    savedSize = builder->cubeSize;
    prefs.setFloat("sessionTime", AnalyticsEventControl::sessionTime);
    prefs.setInt("logSessionControl", AnalyticsEventControl::logSessionControl);
    prefs.setInt("scoreLog", MatchControl::scoreLog);
    for (int k = 0; k < cells; ++k)
        prefs.setInt(cellKey(CellKey::Occupancy, k), flags[static_cast<size_t>(k)] ? 1 : 0);
    // The size goes in after the cells it describes.
    prefs.setInt("savedSize", savedSize);
    prefs.setFloat("lastScore", match->score);
    prefs.save();
    engine::log("SAVE NORMAL");
}

void SaveGameSystem::ResetNow() {
    auto& prefs = engine::prefs();
    // The play time belongs to the normal game, yet either mode's reset clears it.
    AnalyticsEventControl::sessionTime = 0.0f;
    prefs.setFloat("sessionTime", 0.0f);
    if (MainSingleton::colorGameMode) {
        prefs.setInt("savedSizeColor", 0);
        prefs.setFloat("lastScoreColor", 0.0f);
    } else {
        prefs.setInt("logSessionControl", 0);
        prefs.setInt("scoreLog", 0);
        prefs.setInt("savedSize", 0);
        prefs.setFloat("lastScore", 0.0f);
    }
    // Cell keys stay: the size key alone says whether a saved game exists.
    prefs.save();
}

void SaveGameSystem::onApplicationPause(bool paused) {
    // The menus enable the writer when a game starts; before that there is nothing to keep.
    if (!paused || !enabled()) return;
    engine::log("SAVING PAUSE");
    SaveNow();
}

void SaveGameSystem::onApplicationQuit() {
    SaveNow();
    AnalyticsEventControl::Raise("application_quit");
}
