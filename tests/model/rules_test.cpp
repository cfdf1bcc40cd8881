// Drops and the clearing pass as functions of the session: what a drop may do, what a pass clears,
// what it scores and when the board grows.
#include "game/model/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace model {
namespace {

// The common starting point of these tests: a mode, an empty board of n, and every other field of
// the session at its default. Tests about levels, marks or powerups set those fields afterwards.
// The others count on the score and the success counter starting at 0.
Session sessionOf(int n, Mode mode = Mode::Normal) {
    Session s;
    s.mode = mode;
    s.board = Board(n);
    return s;
}

// The n positions from `from` in steps of `step`.
std::vector<glm::ivec3> run(int n, glm::ivec3 from, glm::ivec3 step) {
    std::vector<glm::ivec3> out;
    // No bounds are checked, so the caller must pick a start from which n steps stay on the board.
    // For example, run(3, {0, -2, 2}, kAlongX) gives (0, -2, 2), (1, -2, 2) and (2, -2, 2).
    for (int i = 0; i < n; ++i) out.push_back(from + i * step);
    return out;
}
// Y runs from 0 in the top layer to -(n - 1) in the bottom one, so a step down is negative, while
// X and Z count up from 0.
const glm::ivec3 kAlongX{1, 0, 0}, kDown{0, -1, 0}, kAlongZ{0, 0, 1};

// Keeps the order and any duplicates of the positions, so comparing the result with a vector of
// cells checks their order too.
std::vector<int> indices(int n, const std::vector<glm::ivec3>& at) {
    std::vector<int> out;
    for (glm::ivec3 p : at) out.push_back(cellIndex(n, p));
    return out;
}
// A set drops repeats, so a line whose stride led it back to a cell it had already visited would
// come out with fewer than n entries. The first test relies on that when it compares the size with
// n.
std::set<int> cellsOfLine(int n, Line l) {
    std::set<int> out;
    for (int i = 0; i < n; ++i) out.insert(l.start + i * l.stride);
    return out;
}

// Placing onto a cell that already holds a cube gives it the new colour, so where two fills
// overlap the later one decides. The colour tests depend on that order.
void fill(Board& b, const std::vector<glm::ivec3>& at, int colour = 0) {
    for (glm::ivec3 p : at) b.place(cellIndex(b.size(), p), colour);
}

// The queue as readable lines, drained.
std::vector<std::string> drained(EventQueue& q) {
    // Turning events into text lets a test compare a whole sequence, order included, with one
    // vector. The queue is emptied by this, so a test that needs the lines twice has to keep the
    // result.
    std::vector<std::string> out;
    q.drain([&](const Event& e) {
        switch (e.type) {
            case EventType::Placed:
                out.push_back("Placed " + std::to_string(e.value));
                break;
            case EventType::LineCleared:
                out.push_back("LineCleared " + std::to_string(e.value) + " at " +
                              std::to_string(e.extra));
                break;
            case EventType::ScoreMark:
                out.push_back("ScoreMark " + std::string(e.name));
                break;
            case EventType::LevelUp:
                out.push_back("LevelUp " + std::to_string(e.value));
                break;
            // An event that no test expects still leaves a line of text, so it breaks the
            // comparison instead of passing unnoticed.
            default:
                out.push_back("other " + std::to_string(static_cast<int>(e.type)));
        }
    });
    return out;
}

// ---------------------------------------------------------------- lines

TEST(Lines, EveryLineIsNCellsInAStraightRowInPassOrder) {
    for (int n = kMinSize; n <= kMaxSize; ++n) {
        SCOPED_TRACE(n);
        const std::vector<Line>& lines = linesOf(n);
        // There are n * n lines in each of the three directions: 27 at size 3, 48 at size 4 and 75
        // at size 5.
        ASSERT_EQ(static_cast<int>(lines.size()), 3 * n * n);
        std::set<std::set<int>> distinct;
        // Counts how many lines visit each cell. The 3 * n * n lines of n cells make 3 * n * n * n
        // visits, so the check after the loop, three for every cell, leaves no cell missed and
        // none visited too often.
        std::vector<int> linesThrough(static_cast<size_t>(n * n * n), 0);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Along Z first, then down, then along X.
            const glm::ivec3 expected = i < size_t(n * n)       ? kAlongZ
                                        : i < size_t(2 * n * n) ? kDown
                                                                : kAlongX;
            const std::set<int> cells = cellsOfLine(n, lines[i]);
            ASSERT_EQ(static_cast<int>(cells.size()), n) << "line " << i;
            const glm::ivec3 first = cellPosition(n, lines[i].start);
            for (int j = 0; j < n; ++j) {
                const int k = lines[i].start + j * lines[i].stride;
                // These two bounds must end the test rather than just record a failure, because k
                // is used below as an index into linesThrough.
                ASSERT_GE(k, 0);
                ASSERT_LT(k, n * n * n);
                // Ties the index arithmetic to the geometry: adding the stride j times must land
                // where j steps in the expected direction land. A stride that wrapped from the end
                // of one row into the next would fail here.
                EXPECT_EQ(cellPosition(n, k), first + j * expected) << "line " << i;
                ++linesThrough[static_cast<size_t>(k)];
            }
            distinct.insert(cells);
        }
        // Two lines over the same cells would fall together into one entry, even if one of them
        // ran from the opposite end.
        EXPECT_EQ(distinct.size(), lines.size());
        for (int through : linesThrough) EXPECT_EQ(through, 3);
    }
    // A size without lines gives an empty list and no error. That is what lets a clearing pass run
    // on a session whose board has size 0, as a later test does.
    for (int n : {-1, 0, 1, 2, 6, 125}) EXPECT_TRUE(linesOf(n).empty()) << n;
}

// ---------------------------------------------------------------- drops

TEST(Drop, RefusalsAndTheirOrder) {
    // Each row is one drop onto a board with a single cube at (1, -1, 1). Some rows break two
    // rules at once to fix the order of the checks: outside, then occupied, then colour. The row
    // with (1, -1, 1) and (0, 0, 5) names the occupied cell first, so a check that stopped at the
    // first bad cell would give the wrong reason.
    const struct {
        const char* what;
        Mode mode;
        std::vector<glm::ivec3> at;
        int colour, face;
        Refusal refusal;
    } cases[] = {
        {"past X", Mode::Normal, {{2, 0, 0}, {3, 0, 0}}, 1, 1, Refusal::Outside},
        {"above the top", Mode::Normal, {{0, 1, 0}}, 1, 1, Refusal::Outside},
        {"below the bottom", Mode::Normal, {{0, -3, 0}}, 1, 1, Refusal::Outside},
        {"before Z", Mode::Normal, {{0, 0, -1}}, 1, 1, Refusal::Outside},
        {"outside wins over occupied",
         Mode::Normal,
         {{1, -1, 1}, {0, 0, 5}},
         1,
         1,
         Refusal::Outside},
        {"onto a cube", Mode::Normal, {{0, 0, 0}, {1, -1, 1}}, 1, 1, Refusal::Occupied},
        {"occupied wins over colour", Mode::Colour, {{1, -1, 1}}, 2, 1, Refusal::Occupied},
        {"wrong colour for the face", Mode::Colour, {{0, 0, 0}}, 2, 1, Refusal::WrongColour},
        {"own face", Mode::Colour, {{0, 0, 0}, {0, -1, 0}}, 4, 4, Refusal::None},
        {"normal mode ignores colour", Mode::Normal, {{0, 0, 0}}, 2, 5, Refusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At size 3 the last valid coordinate is 2, or -2 for Y, so (3, 0, 0) and (0, -3, 0) lie
        // just one step outside.
        Session s = sessionOf(c.mode == Mode::Colour ? 5 : 3, c.mode);
        s.board.place(cellIndex(s.size(), {1, -1, 1}), 1);
        const Session before = s;
        const Drop d = checkDrop(s, c.at, c.colour, c.face);
        EXPECT_EQ(d.refusal, c.refusal);
        EventQueue events;
        // A refused drop is handed to place as well. It carries no cells, and place has to leave
        // the board and the queue as they were even if the caller did not look at the refusal.
        place(s, d, c.colour, events);
        if (c.refusal != Refusal::None) {
            EXPECT_TRUE(d.cells.empty());
            EXPECT_EQ(s.board, before.board) << "a refused drop changes nothing";
            EXPECT_TRUE(events.empty());
            EXPECT_STRNE(logLineOf(d.refusal), "");
        } else {
            // The cells come back in the order of the positions asked for, and the single Placed
            // event carries their number. The extra 1 in the count below is the cube that stood
            // there before the drop.
            EXPECT_EQ(d.cells, indices(s.size(), c.at));
            EXPECT_EQ(drained(events),
                      std::vector<std::string>{"Placed " + std::to_string(c.at.size())});
            EXPECT_EQ(s.board.occupiedCount(), 1 + static_cast<int>(c.at.size()));
        }
    }
}

// Colour 3 goes onto face 3, so the drop is legal in both modes and only the stored colour
// differs. Normal mode stores 0, the value that colour mode takes as colourless.
TEST(Drop, PlacedCubesTakeTheColourOnlyInColourMode) {
    for (Mode mode : {Mode::Normal, Mode::Colour}) {
        Session s = sessionOf(5, mode);
        const std::vector<glm::ivec3> at = {{4, 0, 0}, {4, -1, 0}, {4, -1, 1}};
        EventQueue events;
        place(s, checkDrop(s, at, 3, 3), 3, events);
        for (int k : indices(5, at)) {
            EXPECT_TRUE(s.board.occupied(k));
            EXPECT_EQ(s.board.colour(k), mode == Mode::Colour ? 3 : 0);
        }
    }
}

// ---------------------------------------------------------------- the clearing pass

TEST(ClearingPass, AFullLineInEachDirectionIsClearedAndScoredAtTheBoardSize) {
    for (int n = kMinSize; n <= kMaxSize; ++n)
        for (glm::ivec3 step : {kAlongZ, kDown, kAlongX}) {
            SCOPED_TRACE("size " + std::to_string(n) + " step " + std::to_string(step.x) +
                         std::to_string(step.y) + std::to_string(step.z));
            Session s = sessionOf(n);
            // A line through the middle, from whichever face it starts on.
            const glm::ivec3 mid{1, -1, 1};
            // The sum in brackets is the number of steps from the starting face to mid. For kDown
            // it is (-1) * (-1) = 1, so from is (1, -1, 1) - (0, -1, 0) = (1, 0, 1), the top of
            // that column.
            const glm::ivec3 from = mid - step * (mid.x * step.x + mid.y * step.y + mid.z * step.z);
            const std::vector<glm::ivec3> line = run(n, from, step);
            fill(s.board, line);
            // A near-full line beside it stays.
            std::vector<glm::ivec3> almost =
                run(n, from + (step == kAlongZ ? kAlongX : kAlongZ), step);
            // Without its last cube the neighbour holds n - 1, one short of a full line. It is
            // shifted across the line's own direction, so the two share no cell.
            almost.pop_back();
            fill(s.board, almost);

            EventQueue events;
            const Pass p = clearingPass(s, events);
            // The test must stop here if the count is wrong, since lines[0] is read next.
            ASSERT_EQ(p.lines.size(), 1u);
            const std::vector<int> cells = indices(n, line);
            EXPECT_EQ(cellsOfLine(n, p.lines[0].line), std::set<int>(cells.begin(), cells.end()));
            EXPECT_EQ(p.clearedCells(), cells);
            EXPECT_EQ(p.lines[0].points, n);
            EXPECT_EQ(p.lines[0].scoredAtSize, n);
            EXPECT_FALSE(p.grew());
            EXPECT_EQ(p.sizeBefore, n);
            EXPECT_EQ(s.score, static_cast<float>(n));
            // Each mode adds to its own score: a normal game to score, a colour game to
            // scoreRubic. The other one must stay at 0.
            EXPECT_EQ(s.scoreRubic, 0.0f);
            EXPECT_EQ(s.successCounter, 1);
            EXPECT_EQ(s.board.occupiedCount(), n - 1);
            for (glm::ivec3 q : almost) EXPECT_TRUE(s.board.occupied(q));
            EXPECT_EQ(drained(events), std::vector<std::string>{"LineCleared " + std::to_string(n) +
                                                                " at " + std::to_string(n)});
        }
}

TEST(ClearingPass, CrossingLinesBothClearTheirSharedCell) {
    Session s = sessionOf(4);
    const std::vector<glm::ivec3> a = run(4, {0, -2, 1}, kAlongX);
    const std::vector<glm::ivec3> b = run(4, {2, 0, 1}, kDown);  // crosses a at (2, -2, 1)
    fill(s.board, a);
    fill(s.board, b);
    // The two lines hold 4 + 4 - 1 = 7 different cubes. This eighth one lies on neither of them
    // and must be all that is left.
    s.board.place(cellIndex(4, {3, -3, 3}));
    EventQueue events;
    const Pass p = clearingPass(s, events);
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(s.score, 8.0f);
    EXPECT_EQ(s.board.occupiedCount(), 1);
    EXPECT_TRUE(s.board.occupied(glm::ivec3{3, -3, 3}));
    // The cells of the lines are listed one line after the other without removing repeats, so 7
    // cubes give 8 entries here. Code that takes the size of this list for the number of cubes
    // removed would count the crossing twice.
    const std::vector<int> cells = p.clearedCells();
    EXPECT_EQ(cells.size(), 8u);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), cellIndex(4, {2, -2, 1})), 2)
        << "the shared cell belongs to both lines";
    // Vertical lines come before lines along X.
    EXPECT_EQ(p.lines[0].line.stride, 16);
    EXPECT_EQ(drained(events),
              (std::vector<std::string>{"LineCleared 4 at 4", "LineCleared 4 at 4"}));
}

TEST(ClearingPass, NothingFullClearsNothing) {
    for (int n : {0, 3, 5}) {
        Session s = sessionOf(n);
        // Filling each second index leaves no line full because both sizes are odd. The strides 1,
        // n and n * n are then odd too, so neighbours along a line alternate between filled and
        // free. At size 4 the strides 4 and 16 are even and whole lines would fill up. At size 0
        // the loop does not run.
        for (int k = 0; k < s.board.cellCount(); k += 2) s.board.place(k);
        const Session before = s;
        EventQueue events;
        const Pass p = clearingPass(s, events);
        EXPECT_TRUE(p.lines.empty());
        EXPECT_TRUE(p.clearedCells().empty());
        EXPECT_EQ(s.board, before.board);
        EXPECT_EQ(s.score, 0.0f);
        EXPECT_EQ(s.successCounter, 0);
        EXPECT_TRUE(events.empty());
    }
}

// Four lines are full, but only the red one has a single real colour. One has mixed colours, one
// is colourless, and one takes its first cube from the red line.
TEST(ClearingPass, ColourModeClearsOnlyFullLinesOfOneColour) {
    Session s = sessionOf(5, Mode::Colour);
    const std::vector<glm::ivec3> red = run(5, {0, 0, 0}, kAlongZ);
    std::vector<glm::ivec3> mixed = run(5, {0, -2, 0}, kAlongX);
    const std::vector<glm::ivec3> blank = run(5, {4, 0, 4}, kDown);
    // Shares (0, 0, 0) with the red line, mixed colours.
    const std::vector<glm::ivec3> crossing = run(5, {0, 0, 0}, kDown);
    fill(s.board, red, 2);
    fill(s.board, mixed, 3);
    s.board.place(cellIndex(5, mixed[4]), 4);
    fill(s.board, blank, 0);
    // This fill also recolours two cubes of earlier lines: (0, 0, 0) of the red line and (0, -2,
    // 0) of the mixed one. The next statement gives the first back its colour 2, without which the
    // red line would not clear. The crossing column then reads 2, 5, 5, 5, 5.
    fill(s.board, crossing, 5);
    s.board.place(cellIndex(5, {0, 0, 0}), 2);

    EventQueue events;
    const Pass p = clearingPass(s, events);
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.clearedCells(), indices(5, red));
    EXPECT_EQ(s.scoreRubic, 5.0f);
    EXPECT_EQ(s.score, 0.0f);
    for (glm::ivec3 q : red) EXPECT_FALSE(s.board.occupied(q));
    for (glm::ivec3 q : mixed) EXPECT_TRUE(s.board.occupied(q));
    for (glm::ivec3 q : blank) EXPECT_TRUE(s.board.occupied(q)) << "colourless cubes never clear";
    // Starts at 1 because crossing[0] is the shared cube, which went with the red line.
    for (size_t i = 1; i < crossing.size(); ++i)
        EXPECT_EQ(s.board.colour(cellIndex(5, crossing[i])), 5);
    EXPECT_EQ(drained(events), std::vector<std::string>{"LineCleared 5 at 5"});
}

// The second of two crossing lines is judged by the board as the pass found it, not after the
// first took their shared cube.
TEST(ClearingPass, CrossingLinesOfOneColourBothClear) {
    // In pass order a comes first, then c, then b, so b is judged last, when both its shared cubes
    // belong to lines already found. If cubes were taken at once, b would have gaps at x = 0 and x
    // = 4, leaving two lines and 10 points instead of three and 15.
    Session s = sessionOf(5, Mode::Colour);
    const std::vector<glm::ivec3> a = run(5, {0, -3, 0}, kAlongZ);  // crosses b at (0, -3, 2)
    const std::vector<glm::ivec3> b = run(5, {0, -3, 2}, kAlongX);
    const std::vector<glm::ivec3> c = run(5, {4, 0, 2}, kDown);  // crosses b at (4, -3, 2)
    fill(s.board, a, 6);
    fill(s.board, b, 6);
    fill(s.board, c, 6);
    EventQueue events;
    const Pass p = clearingPass(s, events);
    EXPECT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(s.board.occupiedCount(), 0);
    EXPECT_EQ(s.scoreRubic, 15.0f);
}

TEST(ClearingPass, ADoubleScoresTwiceAndCountsDown) {
    Session s = sessionOf(3);
    s.powerups.scoreDoubler = 2;
    // The counter starts at 1 and the pass clears two lines, yet both are expected to score 3 * 2
    // = 6. The counter therefore does not ration the double between the lines of one pass.
    s.powerups.doublePointCounter = 1;
    fill(s.board, run(3, {0, 0, 0}, kAlongZ));
    fill(s.board, run(3, {0, -2, 2}, kAlongX));
    EventQueue events;
    const Pass p = clearingPass(s, events);
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0].points, 6);
    EXPECT_EQ(p.lines[1].points, 6);
    EXPECT_EQ(s.score, 12.0f);
    EXPECT_EQ(s.powerups.doublePointCounter, 0) << "never below zero";
}

// The level counter: 8 lines at size 3, 16 at size 4, no growth past 5. Two lines per pass, the
// second scored at whatever size the first one left.
TEST(ClearingPass, EnoughLinesRaiseTheLevelAndGrowTheBoardAfterThePass) {
    // The counter goes up with each line and restarts at 0 when a level is raised: 7 becomes 8,
    // which raises, and the second line then makes it 1. In the third row needed is 8 but the
    // counter passes from 13 to 15 without raising, so at size 4 the limit of 16 holds whatever
    // was stored.
    const struct {
        const char* what;
        int size, counter, needed;
        int grownTo, counterAfter, secondScoredAt;
    } cases[] = {
        {"size 3, the second line raises", 3, 6, 8, 4, 0, 3},
        {"size 3, the first line raises", 3, 7, 8, 4, 1, 4},
        {"size 4 needs 16", 4, 13, 8, 4, 15, 4},
        {"size 4, the first line raises", 4, 15, 16, 5, 1, 5},
        {"size 5 never grows", 5, 40, 16, 5, 42, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = sessionOf(c.size);
        s.successCounter = c.counter;
        s.neededLineForNextLevel = c.needed;
        const int m = c.size - 1;
        fill(s.board, run(c.size, {0, 0, 0}, kAlongZ));
        fill(s.board, run(c.size, {0, -m, m}, kAlongX));
        // Survivors in the far corners of the old board.
        const std::vector<glm::ivec3> stay = {{m, 0, 0}, {m, -m, 0}, {0, -m, 0}, {m, -1, m}};
        // These four touch neither filled line. Their indices change when the board grows, since a
        // step down is 9 cells at size 3 and 16 at size 4, so growing has to carry cubes over by
        // position. The check by position further down would catch a plain copy of the indices.
        for (size_t i = 0; i < stay.size(); ++i) s.board.place(cellIndex(c.size, stay[i]));

        EventQueue events;
        const Pass p = clearingPass(s, events);
        ASSERT_EQ(p.lines.size(), 2u);
        EXPECT_EQ(p.sizeBefore, c.size);
        EXPECT_EQ(p.lines[0].scoredAtSize, c.size);
        EXPECT_EQ(p.lines[0].points, c.size);
        EXPECT_EQ(p.lines[1].scoredAtSize, c.secondScoredAt);
        EXPECT_EQ(p.lines[1].points, c.secondScoredAt);
        EXPECT_EQ(s.score, static_cast<float>(c.size + c.secondScoredAt));
        EXPECT_EQ(s.size(), c.grownTo);
        EXPECT_EQ(p.grew(), c.grownTo != c.size);
        EXPECT_EQ(s.successCounter, c.counterAfter);
        EXPECT_EQ(s.board.occupiedCount(), static_cast<int>(stay.size()));
        for (glm::ivec3 q : stay) EXPECT_TRUE(s.board.occupied(q)) << q.x << q.y << q.z;

        std::vector<std::string> expected = {"LineCleared " + std::to_string(c.size) + " at " +
                                             std::to_string(c.size)};
        // A second line scored at another size means that the first line raised the level, so
        // LevelUp stands between the two. If the board grew but the second line still scored at
        // the old size, the second line raised it and LevelUp comes last.
        if (c.secondScoredAt != c.size) expected.push_back("LevelUp " + std::to_string(c.grownTo));
        const std::string second = std::to_string(c.secondScoredAt);
        expected.push_back("LineCleared " + second + " at " + second);
        if (c.grownTo != c.size && c.secondScoredAt == c.size)
            expected.push_back("LevelUp " + std::to_string(c.grownTo));
        EXPECT_EQ(drained(events), expected);
    }
}

// A pass over a full board of 3 runs through two level-ups, and the board grows once, to the
// size the last of them reached.
TEST(ClearingPass, AFullBoardCanRaiseTwoLevelsInOnePass) {
    Session s = sessionOf(3);
    for (int k = 0; k < 27; ++k) s.board.place(k);
    EventQueue events;
    const Pass p = clearingPass(s, events);
    ASSERT_EQ(p.lines.size(), 27u);
    EXPECT_EQ(s.score, 8 * 3 + 16 * 4 + 3 * 5);
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(s.board.occupiedCount(), 0);
    EXPECT_EQ(p.lines[7].scoredAtSize, 3);
    EXPECT_TRUE(p.lines[7].raisedLevel);
    EXPECT_EQ(p.lines[8].scoredAtSize, 4);
    EXPECT_TRUE(p.lines[23].raisedLevel);
    EXPECT_EQ(p.lines[24].scoredAtSize, 5);
    const std::vector<std::string> all = drained(events);
    EXPECT_EQ(std::count(all.begin(), all.end(), "LevelUp 4"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "LevelUp 5"), 1);
}

// scoreLog counts the marks already reported and so points at the next one, and a line reports at
// most one. From 999 with none reported, the first line reaches 1002 but reports 500, and 1000 has
// to wait for the second line.
TEST(ClearingPass, ScoreMarksComeInOrderOnePerLineAfterItsLine) {
    const struct {
        const char* what;
        Mode mode;
        float score;
        int scoreLog;
        int counter;
        std::vector<std::string> events;
        int scoreLogAfter;
    } cases[] = {
        {"below the first mark",
         Mode::Normal,
         490,
         0,
         0,
         {"LineCleared 3 at 3", "LineCleared 3 at 3"},
         0},
        {"the second line crosses 500",
         Mode::Normal,
         495,
         0,
         0,
         {"LineCleared 3 at 3", "LineCleared 3 at 3", "ScoreMark score_500"},
         1},
        {"two marks behind, one per line",
         Mode::Normal,
         999,
         0,
         0,
         {"LineCleared 3 at 3", "ScoreMark score_500", "LineCleared 3 at 3",
          "ScoreMark score_1000"},
         2},
        {"reported marks are not repeated",
         Mode::Normal,
         999,
         2,
         0,
         {"LineCleared 3 at 3", "LineCleared 3 at 3"},
         2},
        {"the mark comes before the level",
         Mode::Normal,
         1998,
         2,
         7,
         {"LineCleared 3 at 3", "ScoreMark score_2000", "LevelUp 4", "LineCleared 4 at 4"},
         3},
        {"every mark reported",
         Mode::Normal,
         200000,
         11,
         0,
         {"LineCleared 3 at 3", "LineCleared 3 at 3"},
         11},
        {"the last mark",
         Mode::Normal,
         99999,
         10,
         0,
         {"LineCleared 3 at 3", "ScoreMark score_100000", "LineCleared 3 at 3"},
         11},
        {"colour mode has no marks",
         Mode::Colour,
         0,
         0,
         0,
         {"LineCleared 3 at 3", "LineCleared 3 at 3"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = sessionOf(3, c.mode);
        s.score = c.score;
        // Gives the colour game a score that would have passed marks, so the empty result shows
        // that the mode has none and not that its score was too low.
        s.scoreRubic = c.mode == Mode::Colour ? 999 : 0;
        s.scoreLog = c.scoreLog;
        s.successCounter = c.counter;
        // Both lines have one real colour, since the colour row would otherwise clear nothing.
        // Normal mode clears them whatever their colour.
        fill(s.board, run(3, {0, 0, 0}, kAlongZ), 1);
        fill(s.board, run(3, {0, -2, 2}, kAlongX), 1);
        EventQueue events;
        clearingPass(s, events);
        EXPECT_EQ(drained(events), c.events);
        EXPECT_EQ(s.scoreLog, c.scoreLogAfter);
    }
}

}  // namespace
}  // namespace model
