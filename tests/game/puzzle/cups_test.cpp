// Score cups fly from the middle of the screen to a cup icon of the top bar, which pulses.
#include "engine/ui.h"
#include "game/core/game_state.h"
#include "game/play/cup_anim_control.h"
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
    h.seconds(3.0);
    for (auto* o : engine::findWithTag("Untagged"))
        EXPECT_EQ(o->getComponent<CupAnimControl>(), nullptr);
}

// A cup ends with its flight: a long one is not cut off on its way, a short one waits at the
// icon until its second is over.
TEST_F(Cups, ACupLandsWhenItsFlightIsOverAndTheIconPulsesThen) {
    startGame();
    struct Case {
        float flight, stillThereAt, goneAt;
    };
    for (const Case c : {Case{1.45f, 1.35f, 1.55f}, Case{0.6f, 0.9f, 1.1f}}) {
        SCOPED_TRACE(c.flight);
        engine::GameObject& cup = engine::instantiate(match().cupAnim);
        auto* flight = cup.getComponent<engine::TweenPosition>();
        flight->duration = c.flight;
        flight->playForward();
        const engine::Handle handle = cup.handle();
        const int side = [&] {
            h.frames(1);
            return cup.getComponent<CupAnimControl>()->cup1or2;
        }();
        auto* pulse =
            h.object(side == 1 ? "Cup_Score2" : "Cup_Score").getComponent<engine::TweenScale>();
        pulse->resetToBeginning();
        h.seconds(c.stillThereAt);
        ASSERT_TRUE(handle.get()) << "still flying or waiting";
        EXPECT_EQ(pulse->factor(), 0.0f) << "no pulse before it lands";
        h.seconds(c.goneAt - c.stillThereAt);
        EXPECT_FALSE(handle.get());
        EXPECT_GT(pulse->factor(), 0.0f) << "the icon pulsed";
        h.seconds(0.5);
    }
}

}  // namespace
