/*
 * Converts positions and face coordinates to cell indexes, and edits a board's cube and colour bit
 * sets. The sets change together, so a free cell has no colour bits and two boards with the same
 * cubes compare equal.
 */
#include "game/model/board.h"

#include <algorithm>

namespace model {

bool onFace(int n, int face, glm::ivec3 p) {
    switch (face) {
        case 1:
            return p.z == 0;
        case 2:
            return p.z == n - 1;
        case 3:
            return p.x == n - 1;
        case 4:
            return p.x == 0;
        case 5:
            return p.y == 0;
        case 6:
            return p.y == -(n - 1);
        default:
            return false;
    }
}

// On a board of size 3, row 1, column 2 of face 2 is 9 + 6 + 2 = 17, the cell at (2, -1, 2).
int faceCell(int face, int n, int r, int c) {
    const int n2 = n * n;
    switch (face) {
        case 1:
            return r * n2 + c * n;
        case 2:
            return r * n2 + c * n + (n - 1);
        case 3:
            return r * n2 + (n - 1) * n + c;
        case 4:
            return r * n2 + c;
        case 5:
            return r * n + c;
        case 6:
            return (n - 1) * n2 + r * n + c;
        default:
            return -1;
    }
}

Board::Board(int size) : size_(std::clamp(size, 0, kMaxSize)) {}

void Board::place(int k, int colour) {
    if (k < 0 || k >= cellCount()) return;
    cells_.add(k);
    const int c = colour >= 1 && colour <= 6 ? colour : 0;
    // Writes all three bits, so placing over a cube leaves nothing of its old colour: 5 sets bits
    // 0 and 2 and removes bit 1.
    for (int bit = 0; bit < 3; ++bit) {
        if ((c >> bit) & 1)
            colourBits_[static_cast<size_t>(bit)].add(k);
        else
            colourBits_[static_cast<size_t>(bit)].remove(k);
    }
}

void Board::clear(int k) {
    if (k < 0 || k >= cellCount()) return;
    cells_.remove(k);
    for (CellSet& bits : colourBits_) bits.remove(k);
}

void Board::clear(const CellSet& cells) {
    cells_ = cells_.without(cells);
    for (CellSet& bits : colourBits_) bits = bits.without(cells);
}

// An index depends on the size, so each cube goes through its position: cell 17 of a 3-board is
// cell 26 of a 4-board. A smaller size never shrinks the board.
Board Board::grownTo(int size) const {
    Board out(std::max(size, size_));
    cells_.forEach(
        [&](int k) { out.place(cellIndex(out.size_, cellPosition(size_, k)), colour(k)); });
    return out;
}

}  // namespace model
