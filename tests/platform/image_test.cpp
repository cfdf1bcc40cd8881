// Pictures drawn in code and the sprite library that names them.
#include "engine/image.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>

#include "engine/log.h"
#include "engine/sprites.h"

using namespace engine;

namespace {

::testing::AssertionResult close(glm::vec4 got, glm::vec4 want, float tol = 1.5f / 255.0f) {
    // Alpha is compared along with the three colours. The default tolerance of 1.5/255 forgives a
    // channel that is one 8-bit step off (1/255) but not two (2/255).
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w
                   << ") want (" << want.x << ", " << want.y << ", " << want.z << ", " << want.w
                   << ")";
    return ::testing::AssertionSuccess();
}

TEST(Images, RoundedRectHasFillBorderRoundCornersAndAShadowBelow) {
    RoundedRectStyle st;
    st.fill = {0.2f, 0.6f, 1.0f, 1.0f};
    st.cornerRadius = 20.0f;
    st.borderWidth = 4.0f;
    st.borderColor = {1.0f, 1.0f, 1.0f, 1.0f};
    const Image plain = roundedRect(120, 80, st);
    EXPECT_TRUE(close(plain.pixel(60, 40), st.fill));
    // x = 1 falls inside the 4-pixel border, and y = 40 is half way down the side, clear of the
    // 20-pixel corner arcs.
    EXPECT_TRUE(close(plain.pixel(1, 40), st.borderColor));  // the border, inside the edge
    // The corner's arc is centred on (20, 20) and the middle of this pixel lies about 27.6 from
    // it, well past the radius of 20. That is too far for anti-aliasing to reach, so alpha can be
    // compared with exactly 0.
    EXPECT_EQ(plain.pixel(0, 0).w, 0.0f);                    // cut off by the corner
    EXPECT_EQ(plain.pixel(119, 79).w, 0.0f);
    EXPECT_TRUE(close(plain.pixel(60, 0), st.borderColor));  // straight edges reach the border

    st.shadowBlur = 8.0f;
    st.shadowOffset = {0.0f, 6.0f};
    const Image shadowed = roundedRect(120, 80, st);
    EXPECT_TRUE(close(shadowed.pixel(60, 40), st.fill));
    // The shape shrinks to leave room; its shadow shows more under it than over it.
    const float below = shadowed.pixel(60, 79 - 4).w, above = shadowed.pixel(60, 4).w;
    // Rows 75 and 4 are each four pixels in from their own edge, so a shadow without an offset
    // would give them equal alpha. The offset of +6 moves it down, since y grows downwards in a
    // picture.
    EXPECT_GT(below, 0.05f);
    EXPECT_GT(below, above * 2.0f);
    // The fill's red is 0.2 and the border's is 1.0, so a red under 0.1 shows that this pixel
    // belongs to the shadow and not to the shape.
    EXPECT_LT(shadowed.pixel(60, 79 - 4).x, 0.1f);  // dark
}

TEST(Images, CircleAndGradient) {
    const glm::vec4 fill{1.0f, 0.5f, 0.0f, 1.0f};
    const Image disc = circle(50, fill);
    EXPECT_TRUE(close(disc.pixel(25, 25), fill));
    // The middle of this pixel is about 31.8 from the centre of a disc whose radius is 25, so it
    // has to be fully clear.
    EXPECT_EQ(disc.pixel(2, 2).w, 0.0f);
    int partial = 0;  // the rim is anti-aliased all round
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            partial += disc.pixel(x, y).w > 0.1f && disc.pixel(x, y).w < 0.9f;
    // The rim is about 157 pixels long (pi times 50). A quarter of it is under 40, so more than 60
    // soft pixels can't come from one quarter alone.
    EXPECT_GT(partial, 60);

    const glm::vec4 top{1.0f, 0.0f, 0.0f, 1.0f}, bottom{0.0f, 0.0f, 1.0f, 0.5f};
    // An odd count of 101 rows gives an exact middle, row 50, where both ends weigh one half:
    // alpha is (1.0 + 0.5) / 2 = 0.75.
    const Image g = verticalGradient(4, 101, top, bottom);
    EXPECT_TRUE(close(g.pixel(2, 0), top));
    EXPECT_TRUE(close(g.pixel(2, 100), bottom));
    EXPECT_NEAR(g.pixel(0, 50).w, 0.75f, 0.01f);
    // Half of each end, premultiplied, is red 0.5 and blue 0.25. Divided by the alpha of 0.75 that
    // reads back as about 0.67 and 0.33, where a straight mix of the colours would tie at 0.5.
    EXPECT_GT(g.pixel(0, 50).x, g.pixel(0, 50).z);  // premultiplied mix: the opaque red counts more
}

TEST(Images, BlurSpreadsKeepsLevelsAndStaysOpaqueAtTheEdges) {
    Image dot(41, 41, {0.0f, 0.0f, 0.0f, 1.0f});
    dot.setPixel(20, 20, glm::vec4(1.0f));
    const Image b = blur(dot, 3.0f);
    float energy = 0.0f;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) energy += b.pixel(x, y).x;
    // The single white pixel puts 1.0 of red into the picture, and a blur should only move it
    // around. The dot sits 20 pixels from each edge so that little can be lost there; the slack of
    // 0.1 covers rounding summed over 1681 pixels.
    EXPECT_NEAR(energy, 1.0f, 0.1f);
    EXPECT_GT(b.pixel(20, 20).x, b.pixel(23, 20).x);
    EXPECT_GT(b.pixel(23, 20).x, b.pixel(28, 20).x);
    EXPECT_NEAR(b.pixel(20, 23).x, b.pixel(23, 20).x, 1.5f / 255.0f);  // round, not a cross
    // If samples beyond the edge counted as clear, the alpha of a corner pixel would fall below 1.
    EXPECT_EQ(b.pixel(0, 0).w, 1.0f);

    const Image flat(16, 16, {0.3f, 0.6f, 0.9f, 1.0f});
    // Averaging equal pixels must give the same pixel back, so the bytes are compared exactly.
    // Darkened edges or weights that don't sum to one would show here.
    EXPECT_EQ(blur(flat, 5.0f).rgba, flat.rgba);
}

TEST(Images, ResizedAveragesWhenShrinking) {
    Image stripes(8, 8);
    // Odd columns are white and even ones black. Going from 8 to 2 columns, each result pixel
    // covers two of each and averages to 0.5, while picking a single source pixel would give 0 or
    // 1.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.setPixel(x, y, x % 2 ? glm::vec4(1.0f) : glm::vec4(0, 0, 0, 1));
    const Image small = resized(stripes, 2, 2);
    ASSERT_EQ(small.width, 2);
    EXPECT_TRUE(close(small.pixel(1, 1), {0.5f, 0.5f, 0.5f, 1.0f}, 0.02f));
}

TEST(Images, IconComesFromTheIconFont) {
    const glm::vec4 gold{1.0f, 0.8f, 0.2f, 1.0f};
    using namespace engine::icons;
    const char32_t all[] = {kHome,   kPause,   kSettings, kStar,   kShare,  kVolumeUp, kVolumeOff,
                            kCasino, kPalette, kGift,     kTrophy, kHammer, kPuzzle,   kCoin};
    for (char32_t cp : all) {
        SCOPED_TRACE(static_cast<unsigned>(cp));
        const Image img = icon(cp, 48, gold);
        ASSERT_EQ(img.width, 48);
        float cover = 0.0f, cx = 0.0f, cy = 0.0f;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const glm::vec4 p = img.pixel(x, y);
                if (p.w > 0.0f) {
                    // The pixel's own alpha is passed as the wanted one, so only the colour is
                    // tested. Half-covered rim pixels must hold the full gold too: the coverage
                    // goes into alpha and isn't multiplied into the colour.
                    EXPECT_TRUE(close(p, glm::vec4(glm::vec3(gold), p.w)));
                }
                // These sums give the centre of the drawn area, weighted by alpha. The half added
                // to x and y uses pixel middles, so an evenly filled square would come out at
                // exactly 24.
                cover += p.w;
                cx += p.w * (x + 0.5f);
                cy += p.w * (y + 0.5f);
            }
        // At least a tenth of the 2304 pixels must be covered. This also keeps the two divisions
        // below from being made by zero in a passing run.
        EXPECT_GT(cover, 48.0f * 48.0f * 0.1f);
        EXPECT_NEAR(cx / cover, 24.0f, 6.0f);  // on the em square, not off in a corner
        EXPECT_NEAR(cy / cover, 24.0f, 6.0f);
    }
    // The log is emptied so that the message looked for below can only come from the next call.
    clearLog();
    // U+10FFFF is the last Unicode code point and is reserved as a noncharacter, so a font has no
    // glyph for it. The caller still gets a picture of the size asked for, only a clear one.
    const Image none = icon(0x10FFFF, 32);
    EXPECT_EQ(none.width, 32);
    EXPECT_EQ(none.pixel(16, 16).w, 0.0f);
    EXPECT_TRUE(logContains("ICON: no glyph U+10FFFF"));
}

TEST(Sprites, LibraryNamesPicturesAndCountsChanges) {
    // The library is shared by the whole process and other tests change it too, so its version is
    // compared with this starting value and not with a fixed number.
    const uint64_t start = spriteLibraryVersion();
    EXPECT_EQ(findSprite("test.lib.a"), nullptr);
    // Version 0 means that the name isn't known.
    EXPECT_EQ(spriteVersion("test.lib.a"), 0u);

    registerSprite("test.lib.a", Image(2, 3, glm::vec4(1.0f)));
    ASSERT_NE(findSprite("test.lib.a"), nullptr);
    EXPECT_EQ(findSprite("test.lib.a")->height, 3);
    const uint64_t first = spriteVersion("test.lib.a");
    EXPECT_GT(spriteLibraryVersion(), start);

    registerSprite("test.lib.a", Image(5, 5));
    EXPECT_GT(spriteVersion("test.lib.a"), first);
    EXPECT_EQ(findSprite("test.lib.a")->width, 5);

    const uint64_t beforeRemove = spriteLibraryVersion();
    removeSprite("test.lib.a");
    EXPECT_EQ(findSprite("test.lib.a"), nullptr);
    EXPECT_GT(spriteLibraryVersion(), beforeRemove);
    // Were the count to start again after a removal, this new picture could carry the version of
    // the first one, and code that compares versions would mistake it for the picture it already
    // has.
    registerSprite("test.lib.a", Image(1, 1));
    EXPECT_GT(spriteVersion("test.lib.a"), first);  // never an old version again
    removeSprite("test.lib.a");
}

// A renderer frees the pixels it holds a copy of only when the process says it may; a run that
// draws nothing keeps no pixels at all. Either way the size and the version stay.
TEST(Sprites, PixelsAreKeptFreedOrDroppedAsThePolicySays) {
    struct Case {
        const char* name;
        SpritePixels policy;
        bool pixelsAtFirst, pixelsOnceReleased;
    };
    const Case cases[] = {
        {"kept", SpritePixels::Kept, true, true},
        {"freed once uploaded", SpritePixels::FreedOnceUploaded, true, false},
        {"dropped", SpritePixels::Dropped, false, false},
    };
    // Each policy runs with both forms of registerSprite, the finished picture and the drawing
    // function, and must end in the same state.
    for (const Case& c : cases)
        for (const bool byDrawing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byDrawing ? ", drawn on demand" : ""));
            setSpritePixels(c.policy);
            // Announced first, as prepared pictures are: whichever way it comes, it has come.
            reserveSprite("test.lib.p", {6, 4});
            int draws = 0;
            if (byDrawing) {
                registerSprite("test.lib.p", {6, 4}, [&draws] {
                    ++draws;
                    return Image(6, 4, glm::vec4(1.0f));
                });
                // A run that drops the pixels never pays for drawing them.
                EXPECT_EQ(draws, c.pixelsAtFirst ? 1 : 0);
            } else {
                registerSprite("test.lib.p", Image(6, 4, glm::vec4(1.0f)));
            }
            EXPECT_FALSE(spriteArriving("test.lib.p"));
            const uint64_t version = spriteVersion("test.lib.p");
            ASSERT_NE(findSprite("test.lib.p"), nullptr);
            EXPECT_EQ(!findSprite("test.lib.p")->empty(), c.pixelsAtFirst);
            // Releasing has an effect only under the middle policy: Kept ignores it and Dropped
            // has no pixels left to free.
            releaseSpritePixels("test.lib.p");
            ASSERT_NE(findSprite("test.lib.p"), nullptr);  // still known: it is not "missing"
            EXPECT_EQ(!findSprite("test.lib.p")->empty(), c.pixelsOnceReleased);
            EXPECT_EQ(findSprite("test.lib.p")->rgba.empty(), !c.pixelsOnceReleased);
            // The size has to be remembered apart from the pixels, because two of the three
            // policies have none left by now.
            EXPECT_EQ(spriteSize("test.lib.p"), glm::ivec2(6, 4));
            EXPECT_EQ(spriteVersion("test.lib.p"), version);
            // Removing the sprite also resets the next round: reserving a name that is still known
            // changes nothing, so that round would not start from an announced sprite.
            removeSprite("test.lib.p");
            EXPECT_EQ(spriteSize("test.lib.p"), glm::ivec2(0));
        }
    // The policy holds for the whole process. The next test expects to find pixels after
    // registering, so the setting is put back.
    setSpritePixels(SpritePixels::Kept);
}

// A picture announced before it is drawn: known by its size, drawn as nothing, until it comes;
// announcing a name that is known already changes nothing.
TEST(Sprites, AReservedSpriteHasItsSizeUntilItsPictureComes) {
    const uint64_t before = spriteLibraryVersion();
    reserveSprite("test.lib.r", {6, 4});
    EXPECT_GT(spriteLibraryVersion(), before);
    EXPECT_TRUE(spriteArriving("test.lib.r"));
    EXPECT_EQ(spriteSize("test.lib.r"), glm::ivec2(6, 4));
    ASSERT_NE(findSprite("test.lib.r"), nullptr);
    EXPECT_TRUE(findSprite("test.lib.r")->empty());
    const uint64_t reserved = spriteVersion("test.lib.r");
    EXPECT_GT(reserved, 0u);

    registerSprite("test.lib.r", Image(6, 4, glm::vec4(1.0f)));
    EXPECT_FALSE(spriteArriving("test.lib.r"));
    EXPECT_GT(spriteVersion("test.lib.r"), reserved);
    const uint64_t arrived = spriteVersion("test.lib.r");
    // The size differs on purpose: if this call had any effect, the size would read 9 by 9 and the
    // arrived picture would be lost.
    reserveSprite("test.lib.r", {9, 9});
    EXPECT_FALSE(spriteArriving("test.lib.r"));
    EXPECT_EQ(spriteSize("test.lib.r"), glm::ivec2(6, 4));
    EXPECT_FALSE(findSprite("test.lib.r")->empty());
    EXPECT_EQ(spriteVersion("test.lib.r"), arrived);
    removeSprite("test.lib.r");
    EXPECT_FALSE(spriteArriving("test.lib.r"));
    EXPECT_EQ(findSprite("test.lib.r"), nullptr);
}

}  // namespace
