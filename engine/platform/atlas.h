// CPU halves of the renderer's two atlases: the glyph atlas baked from the UI fonts at start, with
// the text layout that reads it, and the rectangle packer the sprite atlas uses. No GL here.
#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/image.h"
#include "engine/text_layout.h"
#include "engine/ui.h"

namespace engine::platform {

// A rectangle to place; packRects fills x, y and `packed`.
struct PackRect {
    int width = 0, height = 0;
    int x = 0, y = 0;
    bool packed = false;
};
// Places as many rectangles as fit into width x height; true when all of them did.
bool packRects(std::vector<PackRect>& rects, int width, int height);

// A packer that keeps what it placed: later rectangles go around the earlier ones, so an atlas
// can take new sprites without moving (and re-uploading) the old.
class RectPacker {
  public:
    RectPacker();
    ~RectPacker();
    RectPacker(const RectPacker&) = delete;
    RectPacker& operator=(const RectPacker&) = delete;

    // Empties the area.
    void reset(int width, int height);
    // Places each rectangle that still fits; true when all of them did.
    bool add(std::vector<PackRect>& rects);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// One glyph of a laid-out line: a quad in canvas units around the label's centre (y up) and its
// rectangle in the atlas (u0, v0, u1, v1; v from the top).
struct GlyphQuad {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec4 uv{0.0f};
};

// The characters baked: every language the game speaks.
struct GlyphRange {
    char32_t first;
    int count;
};
inline constexpr std::array<GlyphRange, 6> kGlyphRanges = {{{32, 95},        // ASCII
                                                            {160, 96},       // Latin-1
                                                            {0x100, 128},    // Latin Extended-A
                                                            {0x400, 96},     // Cyrillic
                                                            {0x490, 2},      // Ukrainian ghe
                                                            {0x2010, 23}}};  // dashes, quotes
inline constexpr int kBakedGlyphs = [] {
    int n = 0;
    for (const GlyphRange& r : kGlyphRanges) n += r.count;
    return n;
}();
// The largest size is baked only for what the ten languages write: of Latin Extended-A and
// Cyrillic just their letters. It alone would fill most of the atlas; any other character
// is drawn from the next size down.
inline constexpr std::array<GlyphRange, 20> kLargeGlyphRanges = {{{32, 95},    {160, 96},
                                                                  {0x104, 4},      // Ąą Ćć
                                                                  {0x118, 2},      // Ęę
                                                                  {0x11E, 2},      // Ğğ
                                                                  {0x130, 2},      // İı
                                                                  {0x141, 4},      // Łł Ńń
                                                                  {0x15A, 2},      // Śś
                                                                  {0x15E, 2},      // Şş
                                                                  {0x179, 4},      // Źź Żż
                                                                  {0x401, 1},      // Ё
                                                                  {0x404, 1},      // Є
                                                                  {0x406, 2},      // І Ї
                                                                  {0x410, 64},     // А-я
                                                                  {0x451, 1},      // ё
                                                                  {0x454, 1},      // є
                                                                  {0x456, 2},      // і ї
                                                                  {0x490, 2},      // Ґґ
                                                                  {0x2013, 2},     // – —
                                                                  {0x2018, 15}}};  // quotes, …

class FontAtlas : public TextMeasure {
  public:
    // Em sizes, in pixels, baked for each face. Text picks the smallest that is big enough.
    static constexpr std::array<float, 3> kBakeSizes = {24.0f, 48.0f, 96.0f};

    // Bakes the characters of every language the game speaks (ASCII, Latin-1, Latin Extended-A,
    // Cyrillic, general punctuation) of the regular and bold faces. False (logged) if a font is
    // missing.
    bool bake(const FontFiles& files);
    bool ready() const { return ready_; }

    // The atlas: one coverage byte per texel, rows from the top.
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // The same atlas without its pixels, for laying out text once they are on the GPU.
    std::shared_ptr<const FontAtlas> withoutPixels() const {
        auto copy = std::make_shared<FontAtlas>();
        copy->ready_ = ready_;
        copy->width_ = width_;
        copy->height_ = height_;
        copy->faces_ = faces_;
        return copy;
    }

    // Lays out UTF-8 `text` (lines split at '\n') at `fontSize` canvas units per em, aligned in a
    // box `boxWidth` wide and centred on it vertically. `pixelsPerUnit` picks the baked size.
    // Characters outside the baked ranges show as '?'.
    void layout(std::string_view text, float fontSize, bool bold, Label::Align align,
                float boxWidth, float pixelsPerUnit, std::vector<GlyphQuad>& out) const;
    // Width of the widest line, canvas units.
    float textWidth(std::string_view text, float fontSize, bool bold) const;
    float lineWidth(std::string_view line, float fontSize, bool bold) const override {
        return textWidth(line, fontSize, bold);
    }
    float lineHeight(float fontSize, bool bold) const override;

  private:
    static constexpr int kGlyphs = kBakedGlyphs;
    struct Glyph {
        float x0, y0, x1, y1;  // quad in ems around the pen, y down
        float advance;         // ems
        glm::vec4 uv;
        bool baked = false;  // at this size
    };
    struct Face {
        float ascent = 0, descent = 0, lineGap = 0;  // ems
        std::array<std::array<Glyph, kGlyphs>, kBakeSizes.size()> glyphs{};
        // Pairs (first * kGlyphs + second) with their kerning in ems, sorted by the pair.
        std::vector<std::pair<uint32_t, float>> kern;
        float kernOf(int a, int b) const;
        // The glyph at this size, or at the largest smaller one that has it.
        const Glyph& glyph(size_t size, int index) const;
    };
    static bool inLargeBake(char32_t cp);
    static int glyphIndex(char32_t cp);
    static char32_t codepointOf(int index);
    const Face& face(bool bold) const { return faces_[bold ? 1 : 0]; }

    // The faces' files and what packing them gave, while a bake runs.
    struct Baking;
    enum class Packing { Fits, TooSmall, Failed };
    // Packs every size of both faces into a size x size atlas.
    Packing pack(int size, Baking& b);
    void trimToGlyphs(const Baking& b);

    bool ready_ = false;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::array<Face, 2> faces_;
};

// Decodes one UTF-8 character at `i`, advancing it; malformed bytes read as U+FFFD.
char32_t decodeUtf8(std::string_view s, size_t& i);

}  // namespace engine::platform
