// The synthesised clips and the start-up job that makes them.
#include "game/content/sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

std::weak_ptr<const engine::AudioClip> g_made[6];

// Runs after every static destructor of objects made after it was registered.
void checkClipsAtExit() {
    for (const auto& w : g_made)
        if (w.expired()) std::_Exit(3);
    std::_Exit(0);
}

// An exit in the first moments of start-up runs the static destructors while the start-up job
// may still be copying clips: a clip destroyed there is freed under the job. Registered before
// the clips exist, the check runs after any destructor of theirs would have.
TEST(SoundsDeathTest, ClipsOutliveTheExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no clip made yet
    EXPECT_EXIT(
        {
            std::atexit(checkClipsAtExit);
            sounds::prepare();
            g_made[0] = sounds::spawn();
            g_made[1] = sounds::place();
            g_made[2] = sounds::throwAway();
            g_made[3] = sounds::lineCleared();
            g_made[4] = sounds::cup(0);
            g_made[5] = sounds::cup(1);
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
