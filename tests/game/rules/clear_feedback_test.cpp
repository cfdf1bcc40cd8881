// What a player sees of a clear: each cleared cube bursts once from its vanishing copy while the
// board already holds nothing there, and each pass's points show as "+N" by the score.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/render.h"
#include "game/board/clear_burst.h"
#include "game/core/settings.h"
#include "game/scenes/score_pops.h"
#include "tests/game/rules/rules_board.h"

namespace rules_test {
namespace {

std::vector<ClearBurst*> bursts(RulesBoard& b) {
    std::vector<ClearBurst*> out;
    for (engine::GameObject* o : b.h.engine.roots())
        if (auto* burst = o->getComponent<ClearBurst>(); burst && !o->destroyPending())
            out.push_back(burst);
    return out;
}

float drawScaleOf(const ClearBurst& burst) {
    return burst.getComponent<engine::MeshRenderer>()->drawScale;
}
glm::vec4 colourOf(const ClearBurst& burst) {
    return burst.getComponent<engine::MeshRenderer>()->currentMaterial().color;
}

TEST(ClearBurst, EachClearedCubeBurstsOnceWhileTheBoardIsAlreadyEmpty) {
    struct Case {
        const char* name;
        int size;
        bool colour;
        std::vector<int> filled;
        std::set<int> cleared;
        size_t copies;  // a cell of two cleared lines is copied twice
    };
    const std::vector<Case> cases = {
        {"one line, size 3", 3, false, {0, 1, 2, 4}, {0, 1, 2}, 3},
        {"top layer, size 3: six lines",
         3,
         false,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         18},
        {"colour line, size 5", 5, true, {0, 1, 2, 3, 4, 30}, {0, 1, 2, 3, 4}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RulesBoard b;
        b.build(c.size, c.colour);
        const glm::vec4 red{0.8f, 0.1f, 0.1f, 1.0f};
        for (int k : c.filled)
            b.place(k, 3).getComponent<engine::MeshRenderer>()->material().color = red;
        b.pass();

        // The model let the cubes go in the pass itself; the bursts show them afterwards.
        for (int k : c.cleared) EXPECT_FALSE(b.session().board.occupied(k)) << "cell " << k;
        for (int k : c.filled)
            if (!c.cleared.count(k)) {
                EXPECT_TRUE(b.session().board.occupied(k)) << "cell " << k;
            }
        EXPECT_EQ(b.copies().size(), c.copies);
        std::multiset<int> shown;
        for (ClearBurst* burst : bursts(b)) {
            if (burst->quiet()) {
                EXPECT_FALSE(burst->getComponent<engine::MeshRenderer>()->enabled());
                continue;
            }
            shown.insert(burst->cell());
            EXPECT_LT(
                glm::distance(burst->transform().position(), cellPosition(c.size, burst->cell())),
                1e-4f);
            EXPECT_EQ(burst->shards().size(), 8u);
            // Drawn at once, flashing: brighter than the cube was.
            const glm::vec4 now = colourOf(*burst);
            EXPECT_GT(now.y, red.y + 0.3f) << "no flash on cell " << burst->cell();
        }
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), c.cleared);
        EXPECT_EQ(shown.size(), c.cleared.size()) << "a cube bursts once";

        // Part way: swollen, fading, its shards flown out; the cells' own drawing is back.
        b.h.seconds(0.25);
        const auto mid = bursts(b);
        ASSERT_FALSE(mid.empty());
        for (ClearBurst* burst : mid) {
            if (burst->quiet()) continue;
            EXPECT_GT(drawScaleOf(*burst), 1.1f);
            EXPECT_LT(colourOf(*burst).w, 0.9f);
            const engine::GameObject* shard = burst->shards()[0].get();
            ASSERT_NE(shard, nullptr);
            EXPECT_GT(glm::length(shard->transform().localPosition()), 0.8f);
        }
        for (int k : c.cleared) EXPECT_TRUE(b.cellState(k).drawingShown()) << "cell " << k;

        // Then gone, shards and all, well before the next drop could matter.
        b.h.seconds(ClearBurst::kLife);
        EXPECT_TRUE(bursts(b).empty());
        EXPECT_TRUE(b.copies().empty());
        EXPECT_TRUE(b.h.engine.find("ClearShard") == nullptr);
    }
}

// With reduced motion, and on a pass too big for shards to be cheap, a burst only glows and
// fades where it stands.
TEST(ClearBurst, ReducedMotionAndHugePassesOnlyGlowAndFadeInPlace) {
    struct Case {
        const char* name;
        bool reduced;
        int size;
        bool full;
        size_t cells;
    };
    const std::vector<Case> cases = {
        {"reduced motion", true, 3, false, 3},
        {"a full 4-board", false, 4, true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RulesBoard b;
        settings::setReducedMotion(c.reduced);
        b.build(c.size);
        if (c.full) {
            b.placeAll();
        } else {
            for (int k = 0; k < c.size; ++k) b.place(k);
        }
        b.pass();
        b.h.seconds(0.2);
        size_t shown = 0;
        for (ClearBurst* burst : bursts(b)) {
            if (burst->quiet()) continue;
            ++shown;
            EXPECT_TRUE(burst->shards().empty());
            EXPECT_EQ(drawScaleOf(*burst), 1.0f);
            EXPECT_LT(colourOf(*burst).w, 1.0f);
        }
        EXPECT_EQ(shown, c.cells);
        settings::setReducedMotion(false);
    }
}

// The "+N" of each pass, read from the pops under the score.
struct Pops : RulesBoard {
    ScorePops* pops = nullptr;
    Pops() { pops = &match->topBar.get()->addComponent<ScorePops>(); }
    void passAndShow() {
        pass();
        game::deliverEvents();
    }
};

TEST(ScorePops, EachPassShowsItsOwnPoints) {
    struct Case {
        const char* name;
        int size;
        std::vector<int> filled;  // the pass's drop has filled these
        int doubler;
        std::vector<std::string> shown;
    };
    // Size 3: cells 0..2 are a line along z; 0, 3, 6 one along x.
    const std::vector<Case> cases = {
        {"one line at size 3", 3, {0, 1, 2}, 1, {"+3"}},
        {"two lines crossing at size 3", 3, {0, 1, 2, 3, 6}, 1, {"+6"}},
        {"one line at size 4, doubled", 4, {0, 1, 2, 3}, 2, {"+8"}},
        {"no line", 3, {0, 1}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pops b;
        b.build(c.size);
        b.session().powerups.scoreDoubler = c.doubler;
        if (c.doubler > 1) b.session().powerups.doublePointCounter = 10;
        for (int k : c.filled) b.place(k);
        b.passAndShow();
        EXPECT_EQ(b.pops->showing(), c.shown);
    }
}

TEST(ScorePops, PassesCloseTogetherStackNewestLowestThenFade) {
    Pops b;
    b.build(3);
    b.offer(0, "1");  // the game goes on, and its top bar with it
    auto popY = [&](size_t i) {
        return b.pops->gameObject().child(static_cast<int>(i))->transform().localPosition().y;
    };
    b.clearOneLine();
    game::deliverEvents();
    b.h.seconds(0.1);
    for (int k : {3, 4, 5, 0, 1, 2}) b.place(k);  // two lines at once
    b.passAndShow();
    ASSERT_EQ(b.pops->showing(), (std::vector<std::string>{"+6", "+3"}));
    // Children in the order they came: the older one stands at least a gap above the newer.
    EXPECT_GE(popY(0) - popY(1), ScorePops::kGap - 1e-3f);
    b.h.seconds(0.3);
    EXPECT_GE(popY(0) - popY(1), ScorePops::kGap - 1e-3f);
    EXPECT_GT(popY(1), ScorePops::kStart + 1.0f) << "the newer one rises";
    b.h.seconds(ScorePops::kLife);
    EXPECT_TRUE(b.pops->showing().empty());
    b.h.frames(1);
    EXPECT_EQ(b.pops->gameObject().childCount(), 0u);
}

}  // namespace
}  // namespace rules_test
