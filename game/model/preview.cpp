/*
 * Foretells a drop by running checkDrop, place and clearingPass on a copy of the session, and asks
 * fitFaces about each offer.
 */
#include "game/model/preview.h"

namespace model {

DropPreview previewDrop(const Session& s, const std::vector<glm::ivec3>& positions, int colour,
                        int face) {
    DropPreview p;
    const Drop d = checkDrop(s, positions, colour, face);
    p.refusal = d.refusal;
    if (d.refusal != Refusal::None) {
        const int n = s.size();
        // A position off the board has no cell index of its own, so it is left out.
        for (const glm::ivec3 q : positions)
            if (insideBoard(n, q)) p.cells.push_back(cellIndex(n, q));
        return p;
    }
    p.cells = d.cells;
    // The real rules on a copy: a session is a few hundred bytes.
    Session after = s;
    // Takes the events the trial run raises and is dropped with them, so nobody hears of a drop
    // not yet made.
    EventQueue ignored;
    place(after, d, colour, ignored);
    const Pass pass = clearingPass(after, ignored);
    p.lines.reserve(pass.lines.size());
    for (const ClearedLine& l : pass.lines) p.lines.push_back(l.line);
    return p;
}

std::array<unsigned, 3> fitMap(const Session& s) {
    std::array<unsigned, 3> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        const Offer& o = s.offers[i];
        if (o.offered()) out[i] = fitFaces(s.board, o.shape, o.colorId, s.colour());
    }
    return out;
}

}  // namespace model
