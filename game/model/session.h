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

// Every change of a session outside the rules goes through these.

// The mode the menus select; the next game is of it.
inline void setMode(Session& s, Mode m) {
    s.mode = m;
}
// The size the next game's slots deal for, before its board is built: an empty board of it.
inline void emptyBoard(Session& s, int size) {
    s.board = Board(size);
}
inline void addPlayTime(Session& s, float seconds) {
    s.sessionTime += seconds;
}
inline void restartPlayTime(Session& s) {
    s.sessionTime = 0.0f;
}
// The game is over; true when it was already.
inline bool endGame(Session& s) {
    const bool already = s.gameover;
    s.gameover = true;
    return already;
}
// The next play-time mark reached, one step a call (the 600 s mark counts twice); true when a
// mark was passed.
inline bool passPlayTimeMark(Session& s) {
    static const float marks[7] = {300, 600, 600, 1200, 3600, 10800, 18000};
    const int m = s.logSessionControl;
    if (m < 0 || m >= 7 || s.sessionTime < marks[m]) return false;
    s.logSessionControl = m + 1;
    return true;
}

// The power-up requests a button or key raises; the power-up controller serves them.
inline void toggleHammer(Session& s) {
    s.powerups.useHammer = !s.powerups.useHammer;
}
inline void disarmHammer(Session& s) {
    s.powerups.useHammer = false;
}
inline void askChange(Session& s) {
    s.powerups.useChange = true;
}
inline void dropChangeRequest(Session& s) {
    s.powerups.useChange = false;
}
inline void askDouble(Session& s) {
    s.powerups.useDouble = true;
}
inline void dropDoubleRequest(Session& s) {
    s.powerups.useDouble = false;
}
// A double bought: the next `lines` cleared lines score twice.
inline void startDouble(Session& s, int lines) {
    s.powerups.scoreDoubler = 2;
    s.powerups.doublePointCounter += lines;
}
// The doubler follows the lines left of a double; true while one runs.
inline bool settleDouble(Session& s) {
    PowerupState& p = s.powerups;
    if (p.doublePointCounter <= 0) {
        p.doublePointCounter = 0;
        p.scoreDoubler = 1;
        return false;
    }
    p.scoreDoubler = 2;
    return true;
}
// A scene's power-ups start undoubled.
inline void resetDoubler(Session& s) {
    s.powerups.scoreDoubler = 1;
}

}  // namespace model
