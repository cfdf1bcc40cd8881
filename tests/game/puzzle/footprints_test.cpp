// What a drop on each face really covers, compared with the footprints the end check tests.
#include "game/model/footprints.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using footprints::Grid;

Grid grid(std::initializer_list<std::initializer_list<int>> rows) {
    Grid g;
    for (auto r : rows) g.emplace_back(r);
    return g;
}
Grid mirrored(Grid g) {
    for (auto& row : g) std::reverse(row.begin(), row.end());
    return g;
}
Grid turnedHalf(Grid g) {
    std::reverse(g.begin(), g.end());
    return mirrored(g);
}
bool has(const std::vector<Grid>& all, const Grid& g) {
    return std::find(all.begin(), all.end(), g) != all.end();
}

// The plain pattern "10-11" and its mirror differ, so a check that lays the plain pattern on
// every face is wrong for the faces where the spawn turns the piece into its mirror image.
TEST(Footprints, SideFacesSeeThePatternOrItsMirrorAsThePieceIsTurned) {
    const Grid l = grid({{1, 0}, {1, 1}});
    ASSERT_NE(l, mirrored(l));
    struct Case {
        int face;
        Grid upright;
    } cases[] = {{1, l}, {3, l}, {2, mirrored(l)}, {4, mirrored(l)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const auto f = footprints::onFace(c.face, "10-11");
        EXPECT_TRUE(has(f, c.upright));
        // Over the pole the piece is turned half a turn as well.
        EXPECT_TRUE(has(f, turnedHalf(c.upright)));
        EXPECT_EQ(f.size(), 2u);
        if (c.face == 2 || c.face == 4) {
            EXPECT_FALSE(has(f, l)) << "the plain pattern is not a real drop here";
        }
    }
}

TEST(Footprints, TopAndBottomFollowTheHeadingInQuarterTurns) {
    // A bar lies along either axis of the top depending on the camera's heading.
    for (int face : {5, 6}) {
        const auto f = footprints::onFace(face, "111");
        EXPECT_TRUE(has(f, grid({{1, 1, 1}}))) << face;
        EXPECT_TRUE(has(f, grid({{1}, {1}, {1}}))) << face;
        EXPECT_EQ(f.size(), 2u) << face;
    }
    // An L takes all four quarter turns, mirrored or not by the face's side.
    EXPECT_EQ(footprints::onFace(5, "10-11").size(), 4u);
}

TEST(Footprints, EveryViewTurnsPiecesOntoTheFaceItLooksAt) {
    int seen[7] = {};
    for (const auto& v : footprints::views()) ++seen[footprints::faceOf(v, nullptr)];
    for (int f = 1; f <= 6; ++f) EXPECT_GT(seen[f], 0) << "face " << f;
}

}  // namespace
