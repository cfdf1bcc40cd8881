/*
 * Packs rectangles into a shared area, bakes the glyphs of two font faces into one coverage image,
 * and turns UTF-8 text into positioned quads over it. A bake loads both fonts, retries the packing
 * in a larger square until it fits, trims unused rows, then converts pixel results into em metrics
 * and atlas fractions. Text is decoded to codepoints and then to dense glyph indices, which select
 * glyphs and kerning pairs. Those indices follow the order of kGlyphRanges, so packing, lookup and
 * kerning must agree on it. While `ready_` is false, textWidth returns 0 and layout adds nothing.
 */
#include "engine/platform/atlas.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

// Private copies, so another module's stb can't clash with ours at link time.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine::platform {

struct RectPacker::State {
    stbrp_context ctx{};
    // The context points into this storage, so the vector may only be resized together with a new
    // stbrp_init_target.
    std::vector<stbrp_node> nodes;
};

RectPacker::RectPacker() : s_(std::make_unique<State>()) {
    reset(0, 0);
}
RectPacker::~RectPacker() = default;

void RectPacker::reset(int width, int height) {
    // One node per column lets the packer work at full horizontal precision; with fewer nodes than
    // columns it would round widths up. A zero width still gets one node, so the context has valid
    // storage.
    s_->nodes.assign(static_cast<size_t>(std::max(1, width)), stbrp_node{});
    stbrp_init_target(&s_->ctx, std::max(0, width), std::max(0, height), s_->nodes.data(),
                      static_cast<int>(s_->nodes.size()));
}

// The context isn't reset here, so new rectangles settle around those of earlier calls. A miss
// doesn't undo its neighbours: those that fitted keep their places even when the result is false.
bool RectPacker::add(std::vector<PackRect>& rects) {
    if (rects.empty()) return true;
    std::vector<stbrp_rect> r(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        // The id ties each result to its input, so the write-back below doesn't depend on the
        // order the packer leaves.
        r[i].id = static_cast<int>(i);
        r[i].w = std::max(0, rects[i].width);
        r[i].h = std::max(0, rects[i].height);
    }
    const bool all = stbrp_pack_rects(&s_->ctx, r.data(), static_cast<int>(r.size())) != 0;
    for (const auto& p : r) {
        PackRect& out = rects[static_cast<size_t>(p.id)];
        out.packed = p.was_packed != 0;
        out.x = out.packed ? p.x : 0;  // the packer marks misses with huge coordinates
        out.y = out.packed ? p.y : 0;
    }
    return all;
}

bool packRects(std::vector<PackRect>& rects, int width, int height) {
    RectPacker p;
    p.reset(width, height);
    return p.add(rects);
}

// Needs i < s.size(), and always advances by at least one byte, so a loop over text ends. The lead
// byte gives the number of continuation bytes, each adding six bits: D0 96 starts as 0x10, then
// (0x10 << 6) | 0x16 = 0x416.
char32_t decodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0)
        extra = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        extra = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        extra = 3, cp = c & 0x07;
    else
        return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        // The offending byte isn't consumed: the next call starts on it, so a cut-off character
        // doesn't swallow the valid one after it.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

bool FontAtlas::inLargeBake(char32_t cp) {
    for (const GlyphRange& r : kLargeGlyphRanges)
        if (cp >= r.first && cp < r.first + static_cast<char32_t>(r.count)) return true;
    return false;
}

// Falls back one size at a time and stops at size 0 whether or not that one is baked, so a valid
// index always yields a glyph. The metrics are in ems, so a fallback glyph keeps its place and
// scale in the line.
const FontAtlas::Glyph& FontAtlas::Face::glyph(size_t size, int index) const {
    while (size > 0 && !glyphs[size][static_cast<size_t>(index)].baked) --size;
    return glyphs[size][static_cast<size_t>(index)];
}

// Ranges are laid end to end to make a dense index. For U+0416 the three ranges before Cyrillic
// add 95 + 96 + 128 = 319, plus 0x16 gives 341.
int FontAtlas::glyphIndex(char32_t cp) {
    int base = 0;
    for (const GlyphRange& r : kGlyphRanges) {
        if (cp >= r.first && cp < r.first + static_cast<char32_t>(r.count))
            return base + static_cast<int>(cp - r.first);
        base += r.count;
    }
    // The first range starts at 32, so this is the index of '?' itself; moving that range would
    // break the fallback.
    return '?' - 32;
}

// Binary search, so `kern` must be sorted by key with no repeated keys, as readKerning leaves it.
// A pair without an entry has no kerning.
float FontAtlas::Face::kernOf(int a, int b) const {
    const uint32_t key = static_cast<uint32_t>(a) * kGlyphs + static_cast<uint32_t>(b);
    const auto it = std::lower_bound(kern.begin(), kern.end(), key,
                                     [](const auto& e, uint32_t k) { return e.first < k; });
    return it != kern.end() && it->first == key ? it->second : 0.0f;
}

// Inverse of glyphIndex: 341 loses 95, 96 and 128 to leave 22 in the Cyrillic range, giving 0x400
// + 22 = U+0416.
char32_t FontAtlas::codepointOf(int index) {
    for (const GlyphRange& r : kGlyphRanges) {
        if (index < r.count) return r.first + static_cast<char32_t>(index);
        index -= r.count;
    }
    return '?';
}

struct FontAtlas::Baking {
    // `info` refers to the bytes in `data`, so these buffers must stay unchanged until the last
    // read of metrics and kerning.
    std::vector<uint8_t> data[2];
    stbtt_fontinfo info[2];
    std::array<std::array<stbtt_packedchar, kGlyphs>, kBakeSizes.size()> packed[2];

    // Metrics and glyphs in ems, their rectangles as parts of the atlas.
    void readGlyphs(Face& face, int f, int width, int height) const {
        // The scale for a one-pixel em turns font units straight into ems. The descent comes out
        // negative for parts below the baseline.
        const float em = stbtt_ScaleForMappingEmToPixels(&info[f], 1.0f);
        int asc, desc, gap;
        stbtt_GetFontVMetrics(&info[f], &asc, &desc, &gap);
        face.ascent = static_cast<float>(asc) * em;
        face.descent = static_cast<float>(desc) * em;
        face.lineGap = static_cast<float>(gap) * em;
        for (size_t s = 0; s < kBakeSizes.size(); ++s) {
            const float inv = 1.0f / kBakeSizes[s];
            for (int g = 0; g < kGlyphs; ++g) {
                const stbtt_packedchar& pcg = packed[f][s][static_cast<size_t>(g)];
                // Dividing by the baked size makes glyphs of different sizes comparable: an
                // advance of 12 pixels at 24 is 0.5 em. The rectangle is divided by the final
                // atlas size, so the trim has to come first.
                face.glyphs[s][static_cast<size_t>(g)] = {
                    pcg.xoff * inv,
                    pcg.yoff * inv,
                    pcg.xoff2 * inv,
                    pcg.yoff2 * inv,
                    pcg.xadvance * inv,
                    glm::vec4(pcg.x0, pcg.y0, pcg.x1, pcg.y1) /
                        glm::vec4(width, height, width, height),
                    s + 1 < kBakeSizes.size() || inLargeBake(codepointOf(g))};
            }
        }
    }

    // Kerning, by our glyph indices, from the font's pair table.
    void readKerning(Face& face, int f) const {
        const float em = stbtt_ScaleForMappingEmToPixels(&info[f], 1.0f);
        face.kern.clear();
        // Maps the font's own glyph ids back to our indices, with -1 for ids that none of our
        // characters use; kerning entries for those are dropped below.
        std::vector<int> byGlyphId;
        for (int g = 0; g < kGlyphs; ++g) {
            const int id = stbtt_FindGlyphIndex(&info[f], static_cast<int>(codepointOf(g)));
            if (id >= static_cast<int>(byGlyphId.size()))
                byGlyphId.resize(static_cast<size_t>(id) + 1, -1);
            byGlyphId[static_cast<size_t>(id)] = g;
        }
        const int n = stbtt_GetKerningTableLength(&info[f]);
        std::vector<stbtt_kerningentry> table(static_cast<size_t>(std::max(0, n)));
        if (n > 0) stbtt_GetKerningTable(&info[f], table.data(), n);
        for (const auto& k : table) {
            const int g1 = k.glyph1, g2 = k.glyph2;
            if (g1 < 0 || g2 < 0 || g1 >= static_cast<int>(byGlyphId.size()) ||
                g2 >= static_cast<int>(byGlyphId.size()))
                continue;
            const int a = byGlyphId[static_cast<size_t>(g1)],
                      b = byGlyphId[static_cast<size_t>(g2)];
            if (a >= 0 && b >= 0 && k.advance != 0)
                face.kern.emplace_back(
                    static_cast<uint32_t>(a) * kGlyphs + static_cast<uint32_t>(b),
                    static_cast<float>(k.advance) * em);
        }
        // Sorting serves the binary search in kernOf. Where a pair occurs twice, the sort puts the
        // smaller kerning first and that one is kept.
        std::sort(face.kern.begin(), face.kern.end());
        face.kern.erase(
            std::unique(face.kern.begin(), face.kern.end(),
                        [](const auto& x, const auto& y) { return x.first == y.first; }),
            face.kern.end());
    }
};

// Starts over at each size, clearing the pixels and repacking everything. Failed means the packer
// couldn't start, so a larger atlas isn't tried; TooSmall asks the caller for one.
FontAtlas::Packing FontAtlas::pack(int size, Baking& b) {
    width_ = height_ = size;
    pixels_.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    stbtt_pack_context pc;
    // Rows are tightly packed, and two texels of padding keep filtering at a glyph's edge from
    // picking up its neighbour.
    if (!stbtt_PackBegin(&pc, pixels_.data(), size, size, 0, 2, nullptr)) return Packing::Failed;
    std::vector<int> large;
    for (const GlyphRange& r : kLargeGlyphRanges)
        for (int k = 0; k < r.count; ++k) large.push_back(static_cast<int>(r.first) + k);
    std::vector<stbtt_packedchar> largePacked(large.size());
    bool ok = true;
    for (int f = 0; f < 2 && ok; ++f)
        for (size_t s = 0; s < kBakeSizes.size() && ok; ++s) {
            // Small text gains most from horizontal oversampling.
            stbtt_PackSetOversampling(&pc, kBakeSizes[s] < 40.0f ? 2 : 1, 1);
            auto& packed = b.packed[f][s];
            if (s + 1 == kBakeSizes.size()) {
                stbtt_pack_range range{};
                // STBTT_POINT_SIZE makes the size mean the em rather than the ascent-to-descent
                // height, which readGlyphs relies on when it divides by the baked size.
                range.font_size = STBTT_POINT_SIZE(kBakeSizes[s]);
                range.array_of_unicode_codepoints = large.data();
                range.num_chars = static_cast<int>(large.size());
                range.chardata_for_range = largePacked.data();
                ok = stbtt_PackFontRanges(&pc, b.data[f].data(), 0, &range, 1) != 0;
                // Characters left out of the large bake get empty boxes, so trimToGlyphs can read
                // every slot.
                packed.fill({});
                // The large list has an order of its own, so each result is moved to the slot its
                // glyph index names.
                for (size_t k = 0; k < large.size(); ++k)
                    packed[static_cast<size_t>(glyphIndex(static_cast<char32_t>(large[k])))] =
                        largePacked[k];
                continue;
            }
            std::array<stbtt_pack_range, kGlyphRanges.size()> ranges{};
            int base = 0;
            for (size_t r = 0; r < kGlyphRanges.size(); ++r) {
                ranges[r].font_size = STBTT_POINT_SIZE(kBakeSizes[s]);
                ranges[r].first_unicode_codepoint_in_range =
                    static_cast<int>(kGlyphRanges[r].first);
                ranges[r].num_chars = kGlyphRanges[r].count;
                // Each range writes where the previous one ended, so slot and glyph index are the
                // same number.
                ranges[r].chardata_for_range = packed.data() + base;
                base += kGlyphRanges[r].count;
            }
            ok = stbtt_PackFontRanges(&pc, b.data[f].data(), 0, ranges.data(),
                                      static_cast<int>(ranges.size())) != 0;
        }
    stbtt_PackEnd(&pc);
    return ok ? Packing::Fits : Packing::TooSmall;
}

// Rows below the last glyph are only memory, here and in the driver.
void FontAtlas::trimToGlyphs(const Baking& b) {
    int used = 1;
    for (const auto& face : b.packed)
        for (const auto& sizeGlyphs : face)
            for (const auto& g : sizeGlyphs) used = std::max(used, static_cast<int>(g.y1) + 1);
    // Glyph bottoms are exclusive, and one spare row is kept: a lowest bottom of 600 gives 601,
    // rounded up to 604. The width stays, so cutting the tail leaves the remaining rows in place.
    height_ = std::min(width_, (used + 3) / 4 * 4);
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    pixels_.shrink_to_fit();
}

bool FontAtlas::bake(const FontFiles& files) {
    // Set again only after both faces are filled, so a failed bake leaves text undrawn.
    ready_ = false;
    // Read for this bake only: nothing needs the faces' files once their glyphs are baked.
    Baking b;
    b.data[0] = readFontFile(files.regular);
    b.data[1] = readFontFile(files.bold);
    for (int f = 0; f < 2; ++f) {
        if (b.data[f].empty() ||
            !stbtt_InitFont(&b.info[f], b.data[f].data(),
                            stbtt_GetFontOffsetForIndex(b.data[f].data(), 0))) {
            log("FONT: no usable UI font; labels won't draw");
            return false;
        }
    }
    // Grows until every size of both faces fits.
    for (int size = 1024; size <= 4096; size *= 2) {
        const Packing packing = pack(size, b);
        if (packing == Packing::Failed) return false;
        if (packing == Packing::TooSmall) continue;
        trimToGlyphs(b);
        for (int f = 0; f < 2; ++f) {
            b.readGlyphs(faces_[static_cast<size_t>(f)], f, width_, height_);
            b.readKerning(faces_[static_cast<size_t>(f)], f);
        }
        ready_ = true;
        log("FONT: " + std::to_string(width_) + "x" + std::to_string(height_) + " glyph atlas");
        return true;
    }
    log("FONT: glyph atlas doesn't fit 4096x4096");
    return false;
}

namespace {
// Splits at '\n' into glyph indices, one list per line.
template <class IndexOf>
std::vector<std::vector<int>> splitLines(std::string_view text, IndexOf indexOf) {
    // There is always at least one line, and a trailing '\n' adds an empty one that counts towards
    // the block's height. Carriage returns are dropped, so "\r\n" breaks once.
    std::vector<std::vector<int>> lines(1);
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = decodeUtf8(text, i);
        if (cp == '\n') {
            lines.emplace_back();
            continue;
        }
        if (cp == '\r') continue;
        lines.back().push_back(indexOf(cp));
    }
    return lines;
}
}  // namespace

// Sums ems and scales once at the end. It starts from the largest bake whatever the zoom, so the
// result doesn't depend on pixels per unit.
float FontAtlas::textWidth(std::string_view text, float fontSize, bool bold) const {
    if (!ready_) return 0.0f;
    const Face& fc = face(bold);
    float widest = 0.0f;
    for (const auto& line : splitLines(text, glyphIndex)) {
        float w = 0.0f;
        for (size_t k = 0; k < line.size(); ++k) {
            w += fc.glyph(kBakeSizes.size() - 1, line[k]).advance;
            if (k + 1 < line.size()) w += fc.kernOf(line[k], line[k + 1]);
        }
        widest = std::max(widest, w);
    }
    return widest * fontSize;
}

float FontAtlas::lineHeight(float fontSize, bool bold) const {
    const Face& fc = face(bold);
    // The descent is negative, so subtracting it adds height: 0.9 + 0.2 + 0.1 ems at size 20 is 24
    // units.
    return (fc.ascent - fc.descent + fc.lineGap) * fontSize;
}

// Appends to `out` without clearing it, so a caller can gather several texts in one list.
void FontAtlas::layout(std::string_view text, float fontSize, bool bold, Label::Align align,
                       float boxWidth, float pixelsPerUnit, std::vector<GlyphQuad>& out) const {
    if (!ready_ || fontSize <= 0.0f) return;
    const Face& fc = face(bold);
    const float pixels = fontSize * pixelsPerUnit;
    // A bake up to about 5% too small is accepted: size 20 at 2.5 pixels per unit needs 50 pixels,
    // the limit is 47.5, and the 48 bake is used.
    size_t s = 0;
    while (s + 1 < kBakeSizes.size() && kBakeSizes[s] < pixels * 0.95f) ++s;

    const auto lines = splitLines(text, glyphIndex);
    const float lineHeight = (fc.ascent - fc.descent + fc.lineGap) * fontSize;
    // With y up, the block spans blockTop to -blockTop. Two lines of 24 units at size 20, ascent
    // 0.9 and descent -0.2, start at 24; the baselines fall at 24 - 1 - 18 = 5 and at -19.
    const float blockTop = lineHeight * static_cast<float>(lines.size()) * 0.5f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        float width = 0.0f;
        for (size_t k = 0; k < line.size(); ++k) {
            width += fc.glyph(s, line[k]).advance;
            if (k + 1 < line.size()) width += fc.kernOf(line[k], line[k + 1]);
        }
        width *= fontSize;
        float pen = align == Label::Align::Left    ? -boxWidth * 0.5f
                    : align == Label::Align::Right ? boxWidth * 0.5f - width
                                                   : -width * 0.5f;
        // The line box is centred on the block; the baseline sits `ascent` below its top.
        const float baseline = blockTop - lineHeight * static_cast<float>(li) -
                               (lineHeight - (fc.ascent - fc.descent) * fontSize) * 0.5f -
                               fc.ascent * fontSize;
        for (size_t k = 0; k < line.size(); ++k) {
            const Glyph& g = fc.glyph(s, line[k]);
            // Blank glyphs such as the space give no quad but still move the pen.
            if (g.x1 > g.x0 && g.y1 > g.y0) {
                GlyphQuad q;
                // Glyph boxes have y down and quads y up, so the glyph's lower edge y1 becomes the
                // quad's minimum.
                q.min = {pen + g.x0 * fontSize, baseline - g.y1 * fontSize};
                q.max = {pen + g.x1 * fontSize, baseline - g.y0 * fontSize};
                q.uv = g.uv;
                out.push_back(q);
            }
            pen += g.advance * fontSize;
            if (k + 1 < line.size()) pen += fc.kernOf(line[k], line[k + 1]) * fontSize;
        }
    }
}

}  // namespace engine::platform
