// The board as plain data: which cells hold a cube and of which colour, by cell index. Cell k of
// a board of size n lies at x = (k / n) % n, y = -(k / n^2), z = k % n; growth keeps every
// cube at its position.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <glm/vec3.hpp>

namespace model {

constexpr int kMinSize = 3;
constexpr int kMaxSize = 5;
constexpr int kMaxCells = kMaxSize * kMaxSize * kMaxSize;

// A set of cells of one board, a bit per cell index: 125 cells fit two words, so a whole-line
// or whole-footprint test is two ANDs.
struct CellSet {
    uint64_t w[2] = {0, 0};

    bool has(int k) const { return (w[k >> 6] >> (k & 63)) & 1u; }
    void add(int k) { w[k >> 6] |= uint64_t(1) << (k & 63); }
    void remove(int k) { w[k >> 6] &= ~(uint64_t(1) << (k & 63)); }
    bool empty() const { return (w[0] | w[1]) == 0; }
    int count() const { return std::popcount(w[0]) + std::popcount(w[1]); }
    bool intersects(const CellSet& o) const { return ((w[0] & o.w[0]) | (w[1] & o.w[1])) != 0; }
    bool containsAll(const CellSet& o) const {
        return (w[0] & o.w[0]) == o.w[0] && (w[1] & o.w[1]) == o.w[1];
    }
    CellSet operator|(const CellSet& o) const { return {{w[0] | o.w[0], w[1] | o.w[1]}}; }
    CellSet without(const CellSet& o) const { return {{w[0] & ~o.w[0], w[1] & ~o.w[1]}}; }
    bool operator==(const CellSet&) const = default;

    // Calls f(k) for every cell in ascending index order.
    template <class F>
    void forEach(F&& f) const {
        for (int i = 0; i < 2; ++i)
            for (uint64_t b = w[i]; b; b &= b - 1) f(i * 64 + std::countr_zero(b));
    }
};

inline bool validSize(int n) {
    return n >= kMinSize && n <= kMaxSize;
}
// The one cell-index formula, both ways.
inline int cellIndex(int n, glm::ivec3 p) {
    return (-p.y) * n * n + p.x * n + p.z;
}
inline glm::ivec3 cellPosition(int n, int k) {
    return {(k / n) % n, -(k / (n * n)), k % n};
}
inline bool insideBoard(int n, glm::ivec3 p) {
    return p.x >= 0 && p.x < n && p.z >= 0 && p.z < n && p.y <= 0 && p.y > -n;
}
// Face numbers 1..6: Z = 0, Z = n-1, X = n-1, X = 0, top, bottom.
bool onFace(int n, int face, glm::ivec3 p);
// Cell index of row r, column c of a face as the end check reads it (rows run down the layers,
// or along X on the top and bottom); -1 for a face outside 1..6.
int faceCell(int face, int n, int r, int c);

class Board {
  public:
    // Size 0 is "no board yet": no cells at all.
    Board() = default;
    explicit Board(int size);

    int size() const { return size_; }
    int cellCount() const { return size_ * size_ * size_; }
    bool occupied(int k) const { return k >= 0 && k < cellCount() && cells_.has(k); }
    bool occupied(glm::ivec3 p) const {
        return insideBoard(size_, p) && cells_.has(cellIndex(size_, p));
    }
    // Colour number 1..6 of the cube in cell k (colour mode), 0 for none or no colour.
    int colour(int k) const {
        if (!occupied(k)) return 0;
        return int(colourBits_[0].has(k)) | int(colourBits_[1].has(k)) << 1 |
               int(colourBits_[2].has(k)) << 2;
    }
    const CellSet& cells() const { return cells_; }
    int occupiedCount() const { return cells_.count(); }

    void place(int k, int colour = 0);
    void clear(int k);
    void clear(const CellSet& cells);

    // The board one size larger (up to 5), or grown to `size`, every cube where it stood.
    Board grown() const { return grownTo(size_ + 1); }
    Board grownTo(int size) const;

    bool operator==(const Board&) const = default;

  private:
    int size_ = 0;
    CellSet cells_;
    // The colour number in three bits per cell, a set per bit: clearing lines clears colours
    // with the same few word operations as the cells. Free cells have none.
    std::array<CellSet, 3> colourBits_{};
};

}  // namespace model
