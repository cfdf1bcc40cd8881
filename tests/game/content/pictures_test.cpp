// The UI's pictures: each one's size known before it is drawn, and the pictures drawn during the
// splash coming into the sprite library a few at a time.
#include "game/content/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "engine/sprites.h"
#include "game/content/themes.h"

namespace {

// The pictures of a theme as drawn at once, by name.
std::map<std::string, engine::Image> drawnAtOnce(const std::vector<glm::vec4>& theme,
                                                 int backdropTheme) {
    std::map<std::string, engine::Image> out;
    for (const pictures::Job& j : pictures::jobs(theme)) out[j.name] = j.draw();
    out[pictures::kBackdrop] = pictures::backdrop(backdropTheme, pictures::kBackdropWidth,
                                                  pictures::kBackdropHeight, false);
    out[pictures::kBackdropBlur] = pictures::backdrop(backdropTheme, pictures::kBackdropWidth,
                                                      pictures::kBackdropHeight, true);
    return out;
}

// Every one of them is in the library, arrived, with these pixels.
void expectRegistered(const std::map<std::string, engine::Image>& want) {
    for (const auto& [name, img] : want) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(engine::spriteArriving(name));
        const engine::Image* got = engine::findSprite(name);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->width, img.width);
        EXPECT_EQ(got->height, img.height);
        EXPECT_TRUE(got->rgba == img.rgba);
    }
}

// Waits until the worker has drawn as far as its bound lets it.
size_t waitForTheBound() {
    size_t last = 0;
    for (int still = 0; still < 10;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const size_t now = pictures::waitingBytes();
        still = now == last && now > 0 ? still + 1 : 0;
        last = now;
    }
    return last;
}

class PicturesTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::clearSprites(); }
    void TearDown() override {
        pictures::registerAll(themes::colors(1));  // nothing left half-drawn for the next test
        engine::clearSprites();
    }
};

// A size that differs from the drawn picture's would make the renderer pack its atlas again
// when the picture comes.
TEST(Pictures, EveryJobDrawsAPictureOfItsOwnSizeUnderItsOwnName) {
    for (int t : {1, 6}) {
        SCOPED_TRACE("theme " + std::to_string(t));
        const auto jobs = pictures::jobs(themes::colors(t));
        std::set<std::string> names;
        for (const pictures::Job& j : jobs) {
            SCOPED_TRACE(j.name);
            EXPECT_TRUE(names.insert(j.name).second) << "named twice";
            const engine::Image img = j.draw();
            EXPECT_FALSE(img.empty());
            EXPECT_EQ(glm::ivec2(img.width, img.height), j.size);
        }
        for (const char* scenes : {"panel", "button", "slot", "icon:play", "Powerup-Destroy"})
            EXPECT_TRUE(names.count(scenes)) << scenes;
    }
}

TEST_F(PicturesTest, PreparedPicturesComeAFewAtATimeAndAllAsDrawnAtOnce) {
    const auto& theme = themes::colors(1);
    const auto want = drawnAtOnce(theme, 4);
    size_t total = 0, largest = 0;
    for (const auto& [name, img] : want) {
        total += img.rgba.size();
        largest = std::max(largest, img.rgba.size());
    }

    pictures::prepare(theme, 4);
    // Nobody takes them: the worker stops at its bound, well short of all of them.
    const size_t waiting = waitForTheBound();
    EXPECT_LE(waiting, pictures::kDrawnAhead + largest);
    EXPECT_LT(waiting, total / 2);

    pictures::arrive();
    // All of them have their places at once, the ones not drawn yet as empty pictures.
    for (const auto& [name, img] : want) {
        SCOPED_TRACE(name);
        EXPECT_EQ(engine::spriteSize(name), glm::ivec2(img.width, img.height));
        ASSERT_NE(engine::findSprite(name), nullptr);
        if (engine::spriteArriving(name)) {
            EXPECT_TRUE(engine::findSprite(name)->empty());
        }
    }
    int frames = 1;  // as many as a slow build needs, 5 ms apart
    for (; frames < 6000 &&
           std::any_of(want.begin(), want.end(),
                       [](const auto& w) { return engine::spriteArriving(w.first); });
         ++frames) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_LE(pictures::waitingBytes(), pictures::kDrawnAhead + largest);
        pictures::arrive();
    }
    EXPECT_GT(frames, 2) << "all came in one frame";
    expectRegistered(want);

    // The scene asks for what is there already: nothing is drawn or replaced.
    const uint64_t library = engine::spriteLibraryVersion();
    pictures::registerBackdrop(4);
    pictures::registerAll(theme);
    EXPECT_EQ(engine::spriteLibraryVersion(), library);
}

// The menu is built before the splash has handed everything on (a run that skips through it).
TEST_F(PicturesTest, TheSceneTakesWhatIsStillToComeAtOnce) {
    const auto& theme = themes::colors(1);
    const auto want = drawnAtOnce(theme, 9);
    pictures::prepare(theme, 9);
    pictures::arrive();
    pictures::registerBackdrop(9);
    expectRegistered(want);
    const uint64_t library = engine::spriteLibraryVersion();
    pictures::registerAll(theme);
    EXPECT_EQ(engine::spriteLibraryVersion(), library);
}

// Quitting during the splash: the worker waits on its bound, and the exit must not wait on it.
TEST_F(PicturesTest, FinishingWhileTheWorkerWaitsOnItsBoundReturns) {
    pictures::prepare(themes::colors(1), 2);
    waitForTheBound();
    pictures::finishPreparing();
    // Drawn afresh, whole, where the stopped drawing left off.
    pictures::registerAll(themes::colors(1));
    for (const pictures::Job& j : pictures::jobs(themes::colors(1))) {
        SCOPED_TRACE(j.name);
        EXPECT_FALSE(engine::spriteArriving(j.name));
        ASSERT_NE(engine::findSprite(j.name), nullptr);
        EXPECT_FALSE(engine::findSprite(j.name)->empty());
    }
}

}  // namespace
