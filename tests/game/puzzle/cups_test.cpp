// Score cups fly from the middle of the screen to a cup icon of the top bar, which pulses.
#include "engine/ui.h"
#include "game/core/game_state.h"
#include "game/rules/cup_anim_control.h"
#include "puzzle_fixture.h"

namespace {

using Cups = PuzzleFixture;

TEST_F(Cups, CountingUpSendsCupsThatArriveAtTheIconsAndGo) {
    startGame();
    game::session().score = 6.0f;  // two lines' worth, counted up at normal speed: cups fly
    h.frames(20);
    auto cups = engine::findWithTag("Untagged");
    std::vector<engine::GameObject*> flying;
    for (auto* o : cups)
        if (o->getComponent<CupAnimControl>()) flying.push_back(o);
    ASSERT_FALSE(flying.empty());
    engine::GameObject* cup = flying.front();
    const int side = cup->getComponent<CupAnimControl>()->cup1or2;
    auto* flight = cup->getComponent<engine::TweenPosition>();
    engine::GameObject& icon = h.object(side == 1 ? "Cup_Score2" : "Cup_Score");
    EXPECT_EQ(flight->to, icon.transform().position()) << "it lands on its icon";
    EXPECT_GE(flight->from.x, -250.0f);
    EXPECT_LT(flight->from.x, 250.0f);
    engine::Handle gone = cup->handle();
    EXPECT_LT(flight->duration, 1.0f) << "it reaches its icon before it goes";
    h.seconds(1.1);
    EXPECT_FALSE(gone) << "a cup lives one second";
    auto* pulse =
        h.object(side == 1 ? "Cup_Score2" : "Cup_Score").getComponent<engine::TweenScale>();
    EXPECT_GT(pulse->factor(), 0.0f) << "the icon pulsed";
    h.seconds(3.0);
    for (auto* o : engine::findWithTag("Untagged"))
        EXPECT_EQ(o->getComponent<CupAnimControl>(), nullptr);
}

}  // namespace
