// Where the browser's small frames are shown over the canvas: the changed rectangle, grown to
// hold what the overlay already shows, and none once it would cover too much of the canvas.
#include "engine/platform/canvas_overlay.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using engine::platform::overlayBox;
using Box = std::optional<glm::ivec4>;

// Runs overlayBox over a table of cases on a 540 by 960 canvas. Boxes hold two corners, low then
// high, so growing one takes the smaller low and the larger high coordinates. An empty optional
// means nothing shown, a full frame, or a frame for the canvas itself, depending on the field.
TEST(CanvasOverlay, ShowsTheChangedRectangleGrownOverWhatItShows) {
    struct Case {
        const char* what;
        Box shown, region, want;
    };
    // The largest box accepted here is 300 by 310, about 18% of the canvas. In the last case the
    // change is only 100 by 40, but the grown box is 540 by 420, about 44%, and is refused: the
    // limit applies after growing.
    const Case cases[] = {
        {"a first small change", std::nullopt, glm::ivec4(100, 300, 380, 600),
         glm::ivec4(100, 300, 380, 600)},
        {"a change inside what shows keeps it", glm::ivec4(100, 300, 380, 600),
         glm::ivec4(150, 350, 200, 400), glm::ivec4(100, 300, 380, 600)},
        {"a change past its edge grows it: the canvas under it is stale",
         glm::ivec4(100, 300, 380, 600), glm::ivec4(90, 320, 390, 610),
         glm::ivec4(90, 300, 390, 610)},
        {"a change off the canvas is cut to it", std::nullopt, glm::ivec4(-5, -5, 100, 100),
         glm::ivec4(0, 0, 100, 100)},
        {"an empty change while shown keeps what shows", glm::ivec4(100, 300, 380, 600),
         glm::ivec4(0, 0, 0, 0), glm::ivec4(100, 300, 380, 600)},
        {"an empty change with nothing shown goes to the canvas", std::nullopt,
         glm::ivec4(0, 0, 0, 0), std::nullopt},
        {"a full frame goes to the canvas", glm::ivec4(100, 300, 380, 600), std::nullopt,
         std::nullopt},
        {"a large change goes to the canvas", std::nullopt, glm::ivec4(0, 0, 540, 500),
         std::nullopt},
        {"growing past the share goes to the canvas", glm::ivec4(0, 0, 540, 380),
         glm::ivec4(0, 380, 100, 420), std::nullopt},
    };
    for (const Case& c : cases) {
        const Box got = overlayBox(c.shown, c.region, 540, 960);
        // Comparing presence first, and stopping on a mismatch, means both optionals hold a box
        // when they are dereferenced below.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(*got, *c.want) << c.what;
        }
    }
}

}  // namespace
