// What a drop would do before it is made, and where each offered shape still fits: both read
// the rules themselves, so what the player is shown is what the release and the end check do.
#pragma once

#include <array>
#include <vector>

#include "game/model/rules.h"

namespace model {

struct DropPreview {
    // The board cells under the piece: those it fills when valid, those inside the board
    // when refused (a piece half off the board shows the half that is on it).
    std::vector<int> cells;
    Refusal refusal = Refusal::None;
    // The lines the clearing pass after this drop would clear, in pass order.
    std::vector<Line> lines;
    bool valid() const { return refusal == Refusal::None && !cells.empty(); }
    bool operator==(const DropPreview& o) const {
        if (cells != o.cells || refusal != o.refusal || lines.size() != o.lines.size())
            return false;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].start != o.lines[i].start || lines[i].stride != o.lines[i].stride)
                return false;
        return true;
    }
};

// The drop of a piece whose unit cubes stand at these positions, as checkDrop and place
// followed by clearingPass would have it; the session is left as it is.
DropPreview previewDrop(const Session& s, const std::vector<glm::ivec3>& positions, int colour,
                        int face);

// fitFaces of each slot's offer; 0 for a slot with nothing on offer.
std::array<unsigned, 3> fitMap(const Session& s);

}  // namespace model
