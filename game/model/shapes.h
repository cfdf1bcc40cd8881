// The 33 shapes: pattern strings by shape index. 0..7 fit a 3 x 3 face, 0..21 and 29..32 a
// 4 x 4 face, 22..28 need a 5 x 5 face.
#pragma once

#include <array>
#include <glm/vec2.hpp>
#include <span>
#include <string>
#include <vector>

namespace shapes {

constexpr int kCount = 33;

const std::array<std::string, kCount>& patterns();

// (row, column) of every '1' of a pattern, row by row. Rows shorter than the first count their
// missing places as empty.
std::vector<glm::ivec2> cellsOf(const std::string& pattern);
int rowsOf(const std::string& pattern);
int columnsOf(const std::string& pattern);

// A pattern as a 0/1 grid (row r, column c), as wide as its first row: a later row's extra
// characters have no column, a short row's missing places read 0.
using Grid = std::vector<std::vector<int>>;
Grid gridOf(const std::string& pattern);

// The shapes a board of size n offers, drawn from uniformly; empty for no board.
std::span<const int> poolFor(int n);

}  // namespace shapes
