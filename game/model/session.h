// One game in progress as one value: everything a saved game holds, and what the rules need
// between drops.
#pragma once

#include <array>

#include "game/model/board.h"

namespace model {

enum class Mode { Normal, Colour };

// What one shape slot offers.
struct Offer {
    int shape = -1;   // index into the catalogue; -1 for nothing
    int colorId = 0;  // colour number 1..6 (colour mode)
    bool used = false;
    bool offered() const { return shape >= 0 && !used; }
};

struct PowerupState {
    int scoreDoubler = 1;        // 2 while a double runs
    int doublePointCounter = 0;  // cleared lines still doubled
    bool useChange = false;      // request: new shapes in all three slots
    bool useHammer = false;      // the hammer is armed
    bool useDouble = false;      // request: start a double
};

struct Session {
    Mode mode = Mode::Normal;
    Board board;  // size 0 until a game has a size
    float score = 0.0f;
    float scoreRubic = 0.0f;
    int scoreLog = 0;  // score marks already reported
    float sessionTime = 0.0f;
    int logSessionControl = 0;  // play-time marks already reported
    int successCounter = 0;     // lines since the last level-up
    int neededLineForNextLevel = 8;
    PowerupState powerups;
    std::array<Offer, 3> offers;
    bool gameover = false;

    bool colour() const { return mode == Mode::Colour; }
    int size() const { return board.size(); }
    float modeScore() const { return colour() ? scoreRubic : score; }
};

// The power-up requests a button or key raises; the power-up controller serves them.
inline void toggleHammer(Session& s) {
    s.powerups.useHammer = !s.powerups.useHammer;
}
inline void askChange(Session& s) {
    s.powerups.useChange = true;
}
inline void askDouble(Session& s) {
    s.powerups.useDouble = true;
}

}  // namespace model
