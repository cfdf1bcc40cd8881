// The rules as functions of the session: where a drop lands and whether it may, the clearing
// pass with its points and levels, and whether any offered shape still fits.
#pragma once

#include <string>
#include <vector>

#include "game/model/board.h"
#include "game/model/events.h"
#include "game/model/session.h"
#include "game/model/shapes.h"

namespace model {

// A line: cells start, start + stride, ... (n of them).
struct Line {
    int start;
    int stride;
};
// Every line of a board of size n in the order a pass examines them: along Z, then vertical,
// then along X. Empty for a size outside 3..5.
const std::vector<Line>& linesOf(int n);

// Why a drop is refused; the log line each reason prints.
// Ambiguous: aimed as near to two spots where the piece fits (see snapDrop).
enum class Refusal { None, Outside, Occupied, WrongColour, Ambiguous };
const char* logLineOf(Refusal r);

// The cells a piece whose unit cubes stand at these board positions would fill.
struct Drop {
    std::vector<int> cells;
    Refusal refusal = Refusal::None;
};
// colour: the piece's colour number; face: the face it was turned to (colour mode only).
Drop checkDrop(const Session& s, const std::vector<glm::ivec3>& positions, int colour, int face);
// Occupies the drop's cells (a refused drop changes nothing).
void place(Session& s, const Drop& d, int colour, EventQueue& events);

// One cleared line of a pass, with what scoring did.
struct ClearedLine {
    Line line;
    int points;
    int scoredAtSize;
    bool raisedLevel;
    const char* scoreMark = nullptr;  // the analytics event of the mark it crossed, if any
};
struct Pass {
    std::vector<ClearedLine> lines;
    bool grew() const;
    int sizeBefore = 0;
    // Every cell of every cleared line, line by line: a cell of two lines is listed twice.
    std::vector<int> clearedCells() const;
};
// Clears every line full at the start of the pass (of one colour in colour mode), scores each
// at the size of its moment, and grows the board after the pass when the level rose.
Pass clearingPass(Session& s, EventQueue& events);

// Every set of cells a drop of the shape can fill on a face (1..6) of a board of size n (3..5).
const std::vector<CellSet>& placementsOf(int n, int shape, int face);

// The end check's reading of a face: 1 for a free cell, 0 for an occupied one.
shapes::Grid faceGrid(const Board& b, int face);
// True when some offset puts every 1 of the pattern on a 1 of the array.
bool hasPattern(const shapes::Grid& array, const shapes::Grid& pattern);
// The shape fits some face a drop can reach (its own face in colour mode), in the footprints
// a spawn really leaves there.
bool shapeFits(const Board& b, int shapeIndex, int colorId, bool colourMode);
// Faces 1..6 as bits (face f is bit f - 1) on which the shape fits in a footprint a drop
// really leaves there; in colour mode only its own face counts. Not zero exactly when
// shapeFits is true.
unsigned fitFaces(const Board& b, int shapeIndex, int colorId, bool colourMode);
bool patternFits(const Board& b, const std::string& pattern, int colorId, bool colourMode);
// Some offered shape still fits: the game goes on.
bool anyOfferFits(const Session& s);

}  // namespace model
