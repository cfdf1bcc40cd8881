// The cells of the board as the builder shows them, shared with whoever shows a clear on them.
#pragma once

#include <memory>
#include <vector>

#include "engine/object.h"

using CellArray = std::shared_ptr<std::vector<engine::Handle>>;

inline CellArray newCellArray(size_t n) {
    return std::make_shared<std::vector<engine::Handle>>(n);
}
