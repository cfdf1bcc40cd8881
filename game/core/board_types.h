// Arrays several components hold at once: the builder and the rules share one cell array, and
// the placement controller, the rules and the saved game share one occupancy array.
#pragma once

#include <memory>
#include <vector>

#include "engine/object.h"

using CellArray = std::shared_ptr<std::vector<engine::Handle>>;
using BoolArray = std::shared_ptr<std::vector<bool>>;

inline CellArray newCellArray(size_t n) {
    return std::make_shared<std::vector<engine::Handle>>(n);
}
inline BoolArray newBoolArray(size_t n) {
    return std::make_shared<std::vector<bool>>(n, false);
}
