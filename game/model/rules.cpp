/*
 * Decides whether a piece may be dropped, what the drop clears and scores, and whether a shape
 * still has room. A drop runs through checkDrop, place and clearingPass in that order, the last
 * two changing the session and pushing events. Lines and placements are kept as sets of cells,
 * made once for each board size, so a full line or a free place is found by comparing sets with
 * the occupied cells. The colour mode adds two conditions: a piece belongs on the face of its own
 * number, and a line must be of one colour.
 */
#include "game/model/rules.h"

#include <array>
#include <iterator>
#include <map>
#include <mutex>

#include "game/model/footprints.h"

namespace model {

namespace {

struct ScoreMark {
    float atLeast;
    const char* event;
};
// Session::scoreLog is the index of the next mark to report, so the rows must rise, and a row put
// in the middle would shift the marks of a game under way.
constexpr ScoreMark kScoreMarks[] = {
    {500, "score_500"},     {1000, "score_1000"},     {2000, "score_2000"},
    {3000, "score_3000"},   {4000, "score_4000"},     {5000, "score_5000"},
    {10000, "score_10000"}, {20000, "score_20000"},   {30000, "score_30000"},
    {50000, "score_50000"}, {100000, "score_100000"},
};
constexpr int kScoreMarkCount = static_cast<int>(std::size(kScoreMarks));

// The two vectors run in parallel: lineCells[i] holds the cells of lines[i].
struct SizeTables {
    std::vector<Line> lines;
    std::vector<CellSet> lineCells;
};

// Lists the lines along the three axes, n * n for each, and their order is the pass order. For n =
// 3 the starts are 0, 3 .. 24 with stride 1, then 0 .. 8 with stride 9, then 0, 1, 2, 9, 10, 11,
// 18, 19, 20 with stride 3: 27 in all.
SizeTables makeTables(int n) {
    SizeTables t;
    if (!validSize(n)) return t;
    const int n2 = n * n;
    for (int s = 0; s < n2 * n; s += n) t.lines.push_back({s, 1});
    for (int s = 0; s < n2; ++s) t.lines.push_back({s, n2});
    for (int layer = 0; layer < n; ++layer)
        for (int z = 0; z < n; ++z) t.lines.push_back({layer * n2 + z, n});
    for (const Line& l : t.lines) {
        CellSet c;
        for (int i = 0; i < n; ++i) c.add(l.start + i * l.stride);
        t.lineCells.push_back(c);
    }
    return t;
}

// An unsupported size gets entry 0, which has no lines, so callers can loop over the result
// without a check.
const SizeTables& tablesOf(int n) {
    static const std::array<SizeTables, kMaxSize + 1> tables = [] {
        std::array<SizeTables, kMaxSize + 1> t;
        for (int n = 0; n <= kMaxSize; ++n) t[static_cast<size_t>(n)] = makeTables(n);
        return t;
    }();
    return tables[static_cast<size_t>(validSize(n) ? n : 0)];
}

// Every set of cells a footprint of the pattern can cover on a face, at every offset.
std::vector<CellSet> placementsOf(int n, int face, const shapes::Grid& pattern) {
    std::vector<CellSet> out;
    for (const shapes::Grid& fp : footprints::onFace(face, pattern)) {
        const int rows = static_cast<int>(fp.size());
        const int columns = rows > 0 ? static_cast<int>(fp[0].size()) : 0;
        // A footprint 2 wide and 3 high on a face of 4 has 3 * 2 = 6 offsets; one larger than the
        // face has none.
        for (int x = 0; x + columns <= n; ++x)
            for (int y = 0; y + rows <= n; ++y) {
                CellSet c;
                for (int r = 0; r < rows; ++r)
                    for (int col = 0; col < columns; ++col)
                        if (fp[static_cast<size_t>(r)][static_cast<size_t>(col)] == 1)
                            c.add(faceCell(face, n, y + r, x + col));
                out.push_back(c);
            }
    }
    return out;
}

// With no placements at all the answer is false.
bool fitsAmong(const Board& b, const std::vector<CellSet>& placements) {
    for (const CellSet& c : placements)
        if (!c.intersects(b.cells())) return true;
    return false;
}

// Both users of this order stop at the first face that fits and return a bool, so it affects how
// soon they finish, not what they answer.
constexpr int kFaceOrder[6] = {1, 4, 3, 5, 6, 2};

}  // namespace

// Placements by size, shape and face, made once: the end check runs after every drop.
const std::vector<CellSet>& placementsOf(int n, int shape, int face) {
    using Table = std::array<std::array<std::vector<CellSet>, 6>, shapes::kCount>;
    // One table and one flag per board size, so a size is built when it is first needed. The
    // arguments index straight into the arrays: callers must have checked size, shape and face, as
    // shapeFits and fitFaces do.
    static std::array<Table, 3> tables;
    static std::once_flag made[3];
    const size_t at = static_cast<size_t>(n - kMinSize);
    // Threads that arrive during the build wait for it; afterwards the table does not change, so
    // it is read without a lock.
    std::call_once(made[at], [&] {
        for (int s = 0; s < shapes::kCount; ++s) {
            const shapes::Grid g = shapes::gridOf(shapes::patterns()[static_cast<size_t>(s)]);
            for (int f = 1; f <= 6; ++f)
                tables[at][static_cast<size_t>(s)][static_cast<size_t>(f - 1)] =
                    placementsOf(n, f, g);
        }
    });
    return tables[at][static_cast<size_t>(shape)][static_cast<size_t>(face - 1)];
}

const std::vector<Line>& linesOf(int n) {
    return tablesOf(n).lines;
}

const char* logLineOf(Refusal r) {
    switch (r) {
        case Refusal::Outside:
            return "OUTSIDE";
        case Refusal::Occupied:
            return "INSIDE - ALREDY OCCUP";
        case Refusal::WrongColour:
            return "one of main is occupied or color not correct";
        case Refusal::Ambiguous:
            return "BETWEEN TWO PLACES";
        default:
            return "";
    }
}

// Each test runs over the whole piece before the next, so the board is asked only about cells that
// are on it, and a piece both half outside and over a filled cell is Outside. An empty list of
// positions gives no refusal and no cells.
Drop checkDrop(const Session& s, const std::vector<glm::ivec3>& positions, int colour, int face) {
    Drop d;
    const int n = s.size();
    for (const glm::ivec3 p : positions)
        if (!insideBoard(n, p)) return {{}, Refusal::Outside};
    for (const glm::ivec3 p : positions)
        if (s.board.occupied(p)) return {{}, Refusal::Occupied};
    if (s.colour() && colour != face && !positions.empty()) return {{}, Refusal::WrongColour};
    for (const glm::ivec3 p : positions) d.cells.push_back(cellIndex(n, p));
    return d;
}

// Takes the result of checkDrop on the same session, as the cells are not tested again. Outside
// the colour mode the cells get colour 0, whatever the piece has.
void place(Session& s, const Drop& d, int colour, EventQueue& events) {
    if (d.refusal != Refusal::None) return;
    for (int k : d.cells) s.board.place(k, s.colour() ? colour : 0);
    events.push({EventType::Placed, static_cast<int>(d.cells.size())});
}

bool Pass::grew() const {
    for (const ClearedLine& l : lines)
        if (l.raisedLevel) return true;
    return false;
}

// Finds the full lines on the untouched board first, then scores them, then clears, so two lines
// that cross both count though they share a cell. A level-up on the way raises the points of later
// lines, but the board grows just once, at the end.
Pass clearingPass(Session& s, EventQueue& events) {
    Pass pass;
    pass.sizeBefore = s.size();
    const Board& before = s.board;  // read only until the pass is scored
    const SizeTables& t = tablesOf(before.size());
    const CellSet& occupied = before.cells();
    const bool colour = s.colour();
    // The lines full at the start of the pass, in pass order.
    std::array<uint8_t, 3 * kMaxSize * kMaxSize> full;
    size_t fullCount = 0;
    uint64_t cleared0 = 0, cleared1 = 0;  // in registers: one OR per full line
    for (size_t i = 0; i < t.lines.size(); ++i) {
        if (!occupied.containsAll(t.lineCells[i])) continue;
        const Line line = t.lines[i];
        if (colour) {
            // Colour 0 marks a cell without a colour, so a line that begins with one is not
            // cleared in this mode.
            const int first = before.colour(line.start);
            bool one = first != 0;
            for (int j = 1; j < before.size() && one; ++j)
                one = before.colour(line.start + j * line.stride) == first;
            if (!one) continue;
        }
        // A cell shared by two lines sets the same bit twice and is cleared once. Two words of 64
        // bits have room for the 125 cells of size 5.
        cleared0 |= t.lineCells[i].w[0];
        cleared1 |= t.lineCells[i].w[1];
        // Even size 5 has just 75 lines, so an index fits in a byte.
        full[fullCount++] = static_cast<uint8_t>(i);
    }
    // Without a full line the session stays as it was and no event is pushed.
    if (fullCount == 0) return pass;
    pass.lines.reserve(fullCount);
    for (size_t f = 0; f < fullCount; ++f) pass.lines.push_back({t.lines[full[f]], 0, 0, false});

    // Scoring, line by line. The counters stay local: a full board scores 75 lines.
    int size = before.size();  // as scoring sees it: a level-up mid-pass scores the rest higher
    float score = colour ? s.scoreRubic : s.score;
    int scoreLog = s.scoreLog;
    int successCounter = s.successCounter;
    int needed = s.neededLineForNextLevel;
    int doubledLeft = s.powerups.doublePointCounter;
    const int doubler = s.powerups.scoreDoubler;
    for (ClearedLine& cl : pass.lines) {
        // With size 3, doubler 1, eight successes and nine needed, three full lines give 3, 4 and
        // 4: the first raises the level, the others score at size 4.
        cl.points = size * doubler;
        cl.scoredAtSize = size;
        score += static_cast<float>(cl.points);
        // Marks are reported in order, one per line at most; colour scores have none.
        if (!colour && scoreLog >= 0 && scoreLog < kScoreMarkCount &&
            score >= kScoreMarks[scoreLog].atLeast)
            cl.scoreMark = kScoreMarks[scoreLog++].event;
        ++successCounter;
        // The counter drops once per line, while the factor was read before the loop and holds for
        // the whole pass.
        if (doubledLeft > 0) --doubledLeft;
        // Must come before the comparison: a line scored just after the rise to 4 already needs
        // the goal of 16.
        if (size == 4) needed = 16;
        // A board of 5 rises no further, though its successes are still counted.
        cl.raisedLevel = size <= 4 && successCounter >= needed;
        if (cl.raisedLevel) {
            ++size;
            successCounter = 0;
        }
    }
    // Events go out line by line, each line's clearing before its score mark and its level-up; the
    // number with LevelUp is the new size.
    for (const ClearedLine& cl : pass.lines) {
        events.push(EventType::LineCleared, cl.points, cl.scoredAtSize);
        if (cl.scoreMark) events.push({EventType::ScoreMark, 0, 0, cl.scoreMark});
        if (cl.raisedLevel) events.push(EventType::LevelUp, cl.scoredAtSize + 1);
    }
    (colour ? s.scoreRubic : s.score) = score;
    s.scoreLog = scoreLog;
    s.successCounter = successCounter;
    s.neededLineForNextLevel = needed;
    s.powerups.doublePointCounter = doubledLeft;

    // Clearing must come before growing, because the sets hold cell indices of the old size.
    // Growing replaces the board that `before` refers to, so nothing may read it from here on as
    // the old one.
    s.board.clear(CellSet{{cleared0, cleared1}});
    if (size > s.board.size()) s.board = s.board.grownTo(size);
    return pass;
}

// The indices belong to the board as it was before any growth. A cell where cleared lines cross
// appears once for each of them.
std::vector<int> Pass::clearedCells() const {
    std::vector<int> out;
    out.reserve(lines.size() * static_cast<size_t>(sizeBefore));
    for (const ClearedLine& l : lines)
        for (int j = 0; j < sizeBefore; ++j) out.push_back(l.line.start + j * l.line.stride);
    return out;
}

// Here 1 means free and 0 occupied, the sense hasPattern needs to find room for a pattern's ones.
shapes::Grid faceGrid(const Board& b, int face) {
    const int n = b.size();
    shapes::Grid g(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(n), 1));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (b.occupied(faceCell(face, n, r, c)))
                g[static_cast<size_t>(r)][static_cast<size_t>(c)] = 0;
    return g;
}

// Looks for an offset where each 1 of the pattern lies on a 1 of the array; a 0 in the pattern
// asks nothing of the cell under it.
bool hasPattern(const shapes::Grid& array, const shapes::Grid& pattern) {
    // A row shorter than the first reads as zeros past its end.
    auto at = [](const shapes::Grid& g, size_t r, size_t c) {
        return r < g.size() && c < g[r].size() ? g[r][c] : 0;
    };
    const size_t rows = pattern.size();
    const size_t columns = rows > 0 ? pattern[0].size() : 0;
    const size_t height = array.size();
    const size_t width = height > 0 ? array[0].size() : 0;
    if (rows > height || columns > width) return false;
    int ones = 0;
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c) ones += at(pattern, r, c) == 1;
    auto fitsAt = [&](size_t x, size_t y) {
        int remaining = ones;
        for (size_t c = 0; c < columns; ++c)
            for (size_t r = 0; r < rows; ++r) {
                if (at(pattern, r, c) == 1) {
                    if (at(array, y + r, x + c) != 1) return false;
                    --remaining;
                }
                // Stops as soon as the last 1 is matched. A pattern of zeros alone therefore fits
                // at the first offset.
                if (remaining < 1) return true;
            }
        // Reached only for a pattern without cells, which thus fits nowhere.
        return false;
    };
    for (size_t x = 0; x + columns <= width; ++x)
        for (size_t y = 0; y + rows <= height; ++y)
            if (fitsAt(x, y)) return true;
    return false;
}

bool shapeFits(const Board& b, int shape, int colorId, bool colourMode) {
    // These checks guard the unchecked indexing in placementsOf.
    if (!validSize(b.size()) || shape < 0 || shape >= shapes::kCount) return false;
    if (colourMode) {
        if (colorId < 1 || colorId > 6) return false;
        return fitsAmong(b, placementsOf(b.size(), shape, colorId));
    }
    for (int face : kFaceOrder)
        if (fitsAmong(b, placementsOf(b.size(), shape, face))) return true;
    return false;
}

// Bit face - 1 stands for a face, so room on faces 1 and 4 gives 1 + 8 = 9. All six are tried, as
// the caller wants each answer and not just the first; in the colour mode at most one bit can be
// set.
unsigned fitFaces(const Board& b, int shape, int colorId, bool colourMode) {
    if (!validSize(b.size()) || shape < 0 || shape >= shapes::kCount) return 0;
    if (colourMode) {
        if (colorId < 1 || colorId > 6) return 0;
        return fitsAmong(b, placementsOf(b.size(), shape, colorId)) ? 1u << (colorId - 1) : 0;
    }
    unsigned faces = 0;
    for (int face = 1; face <= 6; ++face)
        if (fitsAmong(b, placementsOf(b.size(), shape, face))) faces |= 1u << (face - 1);
    return faces;
}

// For a pattern given as text: its placements are worked out anew for each face tried, without the
// tables shapeFits uses.
bool patternFits(const Board& b, const std::string& pattern, int colorId, bool colourMode) {
    if (!validSize(b.size())) return false;
    const shapes::Grid g = shapes::gridOf(pattern);
    auto fitsFace = [&](int face) { return fitsAmong(b, placementsOf(b.size(), face, g)); };
    if (colourMode) return colorId >= 1 && colorId <= 6 && fitsFace(colorId);
    for (int face : kFaceOrder)
        if (fitsFace(face)) return true;
    return false;
}

// Slots with nothing on offer are passed over, so a session with no offers at all gives false.
bool anyOfferFits(const Session& s) {
    bool any = false;
    for (const Offer& o : s.offers)
        if (o.offered() && shapeFits(s.board, o.shape, o.colorId, s.colour())) any = true;
    return any;
}

}  // namespace model
