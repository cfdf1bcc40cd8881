// The glyph atlas and text layout, and the rectangle packer, without a GPU.
#include "engine/platform/atlas.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace engine::platform;

namespace {

// Bakes one FontAtlas for the whole Text suite, then checks the quads that layout() returns and
// the texels they point at. A quad's min and max are positions around the middle of the text box,
// with y growing upward, while its uv holds two corners in the atlas as fractions of its size. The
// Utf8 and Packer tests call free functions and need no atlas.
struct Extent {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};
// The bounds start inverted, so the first quad replaces all four. With no quads they stay
// inverted, so check the quad count before using the result.
Extent extentOf(const std::vector<GlyphQuad>& q) {
    Extent e;
    for (const auto& g : q) {
        e.minX = std::min(e.minX, g.min.x);
        e.maxX = std::max(e.maxX, g.max.x);
        e.minY = std::min(e.minY, g.min.y);
        e.maxY = std::max(e.maxY, g.max.y);
    }
    return e;
}

class Text : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, so the tests share one bake and must leave the
    // atlas as they found it.
    static void SetUpTestSuite() {
        atlas = new FontAtlas;
        ASSERT_TRUE(atlas->bake(fontFiles()));
    }
    static void TearDownTestSuite() {
        delete atlas;
        atlas = nullptr;
    }
    // Lays the text in a box 800 wide centred on x = 0, so its edges are at -400 and 400. Each
    // call fills a new vector, so the quad count belongs to this text alone.
    std::vector<GlyphQuad> lay(const char* text, Label::Align align = Label::Align::Center,
                               float size = 100.0f) {
        std::vector<GlyphQuad> q;
        atlas->layout(text, size, false, align, 800.0f, 1.0f, q);
        return q;
    }
    static FontAtlas* atlas;
};
FontAtlas* Text::atlas = nullptr;

TEST_F(Text, LinesAlignInTheirBoxAndCentreVertically) {
    struct Case {
        const char* name;
        Label::Align align;
        float wantMin, wantMax;  // where the ink's horizontal middle may lie
    };
    // Left-aligned ink that starts near -400 and is less than 400 wide has its middle below -200;
    // the right case mirrors it. The centred case allows 5 units, as the ink need not fill its
    // advance evenly.
    const Case cases[] = {
        {"centre", Label::Align::Center, -5.0f, 5.0f},
        {"left", Label::Align::Left, -400.0f, -200.0f},
        {"right", Label::Align::Right, 200.0f, 400.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto q = lay("123", c.align);
        ASSERT_EQ(q.size(), 3u);
        const Extent e = extentOf(q);
        EXPECT_GE(e.minX, -400.0f);
        EXPECT_LE(e.maxX, 400.0f);
        const float mid = (e.minX + e.maxX) * 0.5f;
        EXPECT_GT(mid, c.wantMin);
        EXPECT_LT(mid, c.wantMax);
        // Digits stand on the baseline about three quarters of an em tall, around the middle.
        EXPECT_NEAR(e.maxY - e.minY, 75.0f, 5.0f);
        EXPECT_NEAR((e.maxY + e.minY) * 0.5f, 0.0f, 8.0f);
        EXPECT_LT(q[0].max.x, q[1].max.x);  // left to right
    }
}

TEST_F(Text, SecondLineGoesBelowAndOddCharactersStillDraw) {
    const auto two = lay("A\nB");
    ASSERT_EQ(two.size(), 2u);
    // With y upward, the whole of A must lie above the top of B. The next check takes A's top and
    // B's bottom, so it is the two-line block that is centred, not either line.
    EXPECT_GT(two[0].min.y, two[1].max.y);
    EXPECT_NEAR((two[0].max.y + two[1].min.y) * 0.5f, 0.0f, 15.0f);

    // Two bytes in UTF-8 must give one quad, not two. The next line expects a character outside
    // the bake to measure as a question mark.
    EXPECT_EQ(lay("é").size(), 1u);
    EXPECT_FLOAT_EQ(atlas->textWidth("中", 100.0f, false), atlas->textWidth("?", 100.0f, false));
    EXPECT_LT(atlas->textWidth("iii", 100.0f, false), atlas->textWidth("WWW", 100.0f, false));
    EXPECT_GT(atlas->textWidth("WWW", 100.0f, true), atlas->textWidth("WWW", 100.0f, false));
    // A text with several lines is as wide as its widest line, here the second.
    EXPECT_EQ(atlas->textWidth("ab\nabcd", 50.0f, false), atlas->textWidth("abcd", 50.0f, false));
}

// Counts the texels brighter than 128 inside a uv rectangle, whose x, y is the low corner and z, w
// the high one. Pixels are one byte each, stored row by row.
int inkIn(const FontAtlas& atlas, const glm::vec4& uv) {
    int inked = 0;
    for (int y = static_cast<int>(uv.y * atlas.height());
         y < static_cast<int>(uv.w * atlas.height()); ++y)
        for (int x = static_cast<int>(uv.x * atlas.width());
             x < static_cast<int>(uv.z * atlas.width()); ++x)
            inked += atlas.pixels()[static_cast<size_t>(y) * static_cast<size_t>(atlas.width()) +
                                    static_cast<size_t>(x)] > 128;
    return inked;
}

TEST_F(Text, GlyphsPointAtInkInTheAtlas) {
    const auto q = lay("8", Label::Align::Center, 40.0f);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_GT(inkIn(*atlas, q[0].uv), 20);
}

// WebGL2 and many phones' GPUs take no texture larger than 2048 a side.
TEST_F(Text, TheAtlasFitsTheSmallestTextureLimit) {
    EXPECT_LE(atlas->width(), 2048);
    EXPECT_LE(atlas->height(), 2048);
}

// Large text takes the languages' letters from the largest bake; a character baked only at
// the smaller sizes is drawn from them at the same size, still inked.
TEST_F(Text, LargeTextDrawsEveryCharacterAtItsSize) {
    struct Case {
        const char* text;
        bool fromLargest;
    };
    const Case cases[] = {{"E", true}, {"Ж", true},  {"ł", true},
                          {"Ğ", true}, {"Ē", false}, {"Ў", false}};
    std::vector<GlyphQuad> plain;
    atlas->layout("E", 100.0f, false, Label::Align::Center, 800.0f, 1.0f, plain);
    ASSERT_EQ(plain.size(), 1u);
    // The height of a plain E is the yardstick: an accented capital drawn at the right size is at
    // least as tall, whichever bake it came from.
    const float capital = plain[0].max.y - plain[0].min.y;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<GlyphQuad> q;
        atlas->layout(c.text, 100.0f, false, Label::Align::Center, 800.0f, 1.0f, q);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_GT(inkIn(*atlas, q[0].uv), 200);
        EXPECT_GE(q[0].max.y - q[0].min.y, capital * 0.99f);
        // Texels across the glyph's height: about 0.7 of the bake's em for a capital.
        const float texels = (q[0].uv.w - q[0].uv.y) * static_cast<float>(atlas->height());
        // The texel count tells the bakes apart: at 0.7 of an em, 60 texels mean a bake of about
        // 86 pixels to the em.
        if (c.fromLargest)
            EXPECT_GT(texels, 60.0f);
        else
            EXPECT_LT(texels, 60.0f);
    }
    EXPECT_NEAR(atlas->textWidth("Ē", 100.0f, false), atlas->textWidth("E", 100.0f, false), 1.0f);
}

TEST(Utf8, DecodesAndMarksBrokenBytes) {
    struct Case {
        const char* text;
        char32_t want;
    };
    // For example, C3 A9 gives 3 * 64 + 41 = 233, which is E9. A lead byte with nothing after it
    // and a stray continuation byte both give the replacement character FFFD.
    const Case cases[] = {{"a", U'a'},
                          {"\xC3\xA9", 0xE9},
                          {"\xE2\x82\xAC", 0x20AC},
                          {"\xF0\x9F\x8E\xB2", 0x1F3B2},
                          {"\xC3", 0xFFFD},
                          {"\x80", 0xFFFD}};
    for (const Case& c : cases) {
        std::string_view s(c.text);
        size_t i = 0;
        EXPECT_EQ(decodeUtf8(s, i), c.want) << c.text;
        // The index must move past the bytes read even when they are broken, or a loop over the
        // text would never end.
        EXPECT_EQ(i, s.size()) << c.text;
    }
}

TEST(Packer, PlacesWithoutOverlapAndReportsWhatDidNotFit) {
    std::vector<PackRect> r = {{100, 50}, {60, 60}, {100, 100}, {30, 200}, {256, 10}};
    EXPECT_TRUE(packRects(r, 256, 256));
    for (size_t i = 0; i < r.size(); ++i) {
        ASSERT_TRUE(r[i].packed);
        EXPECT_LE(r[i].x + r[i].width, 256);
        EXPECT_LE(r[i].y + r[i].height, 256);
        // Each pair is compared once. Rectangles may touch, since a right edge equal to the
        // other's left edge counts as apart.
        for (size_t j = 0; j < i; ++j) {
            const bool apart = r[i].x + r[i].width <= r[j].x || r[j].x + r[j].width <= r[i].x ||
                               r[i].y + r[i].height <= r[j].y || r[j].y + r[j].height <= r[i].y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
    std::vector<PackRect> tooBig = {{200, 200}, {200, 200}};
    EXPECT_FALSE(packRects(tooBig, 256, 256));
    // Two sides of 200 need 400 in either direction, so exactly one fits in 256; a failed call
    // still marks the one it placed.
    EXPECT_NE(tooBig[0].packed, tooBig[1].packed);
}

}  // namespace
