/*
 * Draws pictures on the CPU: shapes from signed distances, glyphs from a font file, and blurs or
 * resamples of existing pictures. Pixels are stored straight, but mixing happens premultiplied, so
 * the drawing code converts on reading, adds, and converts back on storing. Icons get their bytes
 * through fontData, whose locked cache lets several threads share one copy of a font, at the path
 * that fontFiles holds when the icon is drawn.
 */
#include "engine/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <mutex>

#include "engine/log.h"

// Private copies, so another module's stb_truetype can't clash with ours at link time.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

namespace {

uint8_t toByte(float v) {
    // Rounds half up; lround's library call was the most of drawing the UI's pictures.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Premultiplied colour, the form in which coverage and blurs add up correctly.
glm::vec4 premultiply(glm::vec4 c) {
    return {c.x * c.w, c.y * c.w, c.z * c.w, c.w};
}
glm::vec4 unpremultiply(glm::vec4 c) {
    // With almost no alpha the division would blow up, so the colour is dropped and the pixel
    // becomes transparent black.
    if (c.w <= 1e-6f) return glm::vec4(0.0f);
    return {c.x / c.w, c.y / c.w, c.z / c.w, c.w};
}

// Signed distance to a rounded box centred at the origin (negative inside).
float roundedBoxDistance(glm::vec2 p, glm::vec2 halfSize, float radius) {
    // q measures from the corner circle's centre. With a half size of (50, 30) and radius 10, the
    // point (50, 0) gives q = (10, -20): the outside part is 10 long, the inside part is 0, and
    // subtracting the radius leaves 0, exactly on the edge.
    const glm::vec2 q = glm::abs(p) - halfSize + glm::vec2(radius);
    const glm::vec2 outside = glm::max(q, glm::vec2(0.0f));
    return std::sqrt(outside.x * outside.x + outside.y * outside.y) +
           std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Turns distance into a one-pixel soft edge: 1 from half a pixel inside, 0.5 on the edge, 0 from
// half a pixel outside.
float coverage(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Fill inside, border in the outer `borderWidth` of the shape, both weighted by coverage.
glm::vec4 shapeColor(float d, glm::vec4 fill, float borderWidth, glm::vec4 border) {
    const float outer = coverage(d);
    // The inner shape is the same one shrunk by the border width. With a border of 4, d = -2 gives
    // outer 1 and inner 0, pure border; d = -4 gives an even mix. Without a border both coverages
    // match and the border term vanishes.
    const float inner = borderWidth > 0.0f ? coverage(d + borderWidth) : outer;
    return premultiply(border) * (outer - inner) + premultiply(fill) * inner;
}

void storePremultiplied(Image& img, int x, int y, glm::vec4 pm) {
    img.setPixel(x, y, unpremultiply(pm));
}

}  // namespace

// The buffer size is computed from the clamped members, which works because width and height are
// declared before rgba; reordering them would size it from unset values.
Image::Image(int w, int h, glm::vec4 fill)
    : width(std::max(0, w)),
      height(std::max(0, h)),
      rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    const uint8_t c[4] = {toByte(fill.x), toByte(fill.y), toByte(fill.z), toByte(fill.w)};
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::copy(c, c + 4, rgba.begin() + static_cast<long>(i));
}

glm::vec4 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0.0f);
    const uint8_t* p =
        &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Image::setPixel(int x, int y, glm::vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p =
        &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = toByte(c.x);
    p[1] = toByte(c.y);
    p[2] = toByte(c.z);
    p[3] = toByte(c.w);
}

// The loop bounds do the clipping: with ox = -3, x starts at 0 and reads source column 3. Each
// destination pixel keeps the share that the source's alpha leaves free.
void blendOver(Image& dst, const Image& src, int ox, int oy) {
    for (int y = std::max(0, oy); y < std::min(dst.height, oy + src.height); ++y)
        for (int x = std::max(0, ox); x < std::min(dst.width, ox + src.width); ++x) {
            const glm::vec4 s = premultiply(src.pixel(x - ox, y - oy));
            const glm::vec4 d = premultiply(dst.pixel(x, y));
            storePremultiplied(dst, x, y, s + d * (1.0f - s.w));
        }
}

Image roundedRect(int width, int height, const RoundedRectStyle& st) {
    Image img(width, height);
    const float blurPx = std::max(0.0f, st.shadowBlur);
    // The larger offset is reserved on all four sides so the shape stays centred. Blur 10 with
    // offset (0, 6) gives a margin of 16, so a 100 x 100 picture holds a 68 x 68 shape.
    const float margin =
        blurPx > 0.0f ? blurPx + std::max(std::abs(st.shadowOffset.x), std::abs(st.shadowOffset.y))
                      : 0.0f;
    const glm::vec2 half(std::max(0.0f, width * 0.5f - margin),
                         std::max(0.0f, height * 0.5f - margin));
    const float radius = std::clamp(st.cornerRadius, 0.0f, std::min(half.x, half.y));
    const glm::vec2 centre(width * 0.5f, height * 0.5f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::vec2 p = glm::vec2(x + 0.5f, y + 0.5f) - centre;
            const float d = roundedBoxDistance(p, half, radius);
            glm::vec4 pm = shapeColor(d, st.fill, st.borderWidth, st.borderColor);
            if (blurPx > 0.0f) {
                const float ds = roundedBoxDistance(p - st.shadowOffset, half, radius);
                // The shadow fades from full strength at blurPx inside its edge to nothing at
                // blurPx outside; on the edge itself it has half its alpha, 0.175 for a colour
                // alpha of 0.35.
                const float a = st.shadowColor.w * (1.0f - smoothstep(-blurPx, blurPx, ds));
                const glm::vec4 shadow = premultiply(glm::vec4(glm::vec3(st.shadowColor), a));
                // The shape is already in pm, so the shadow fills only what the shape leaves
                // uncovered, which puts it underneath.
                pm = pm + shadow * (1.0f - pm.w);
            }
            storePremultiplied(img, x, y, pm);
        }
    return img;
}

Image circle(int diameter, glm::vec4 fill, float borderWidth, glm::vec4 borderColor) {
    Image img(diameter, diameter);
    const float r = diameter * 0.5f;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            // Distances are taken from pixel centres, which keeps the disc symmetric for odd and
            // even diameters alike.
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float d = std::sqrt(dx * dx + dy * dy) - r;
            storePremultiplied(img, x, y, shapeColor(d, fill, borderWidth, borderColor));
        }
    return img;
}

Image verticalGradient(int width, int height, glm::vec4 top, glm::vec4 bottom) {
    Image img(width, height);
    for (int y = 0; y < height; ++y) {
        // A single row would divide by zero, so it takes the top colour.
        const float t = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
        // Mixing premultiplied keeps a transparent end from tinting the fade: opaque white to
        // transparent black is half-transparent white midway, not grey.
        const glm::vec4 c = unpremultiply(premultiply(top) * (1.0f - t) + premultiply(bottom) * t);
        for (int x = 0; x < width; ++x) img.setPixel(x, y, c);
    }
    return img;
}

Image icon(char32_t codepoint, int size, glm::vec4 color) {
    Image img(size, size);
    // This pointer must live until drawing ends, because stbtt_fontinfo refers to the font bytes
    // without copying them.
    const auto iconFont = fontData(fontFiles().icons);
    const std::vector<uint8_t>& data = *iconFont;
    stbtt_fontinfo font;
    // The empty test comes first so that stb_truetype is never handed a buffer with no header to
    // read.
    if (data.empty() ||
        !stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        return img;
    }
    const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(codepoint));
    // Index 0 is how stb_truetype reports a codepoint that the font lacks.
    if (glyph == 0) {
        char line[64];
        std::snprintf(line, sizeof line, "ICON: no glyph U+%04X", static_cast<unsigned>(codepoint));
        log(line);
        return img;
    }
    // The icon font's em square spans the whole picture: baseline at the bottom.
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(size));
    const float baseline = static_cast<float>(ascent) * scale;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&font, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    // A glyph with no outline, such as a space, has an empty box and leaves the picture
    // transparent.
    if (gw <= 0 || gh <= 0) return img;
    std::vector<uint8_t> cov(static_cast<size_t>(gw) * static_cast<size_t>(gh));
    const float shiftY = baseline - std::floor(baseline);
    stbtt_MakeGlyphBitmapSubpixel(&font, cov.data(), gw, gh, gw, scale, scale, 0.0f, shiftY, glyph);
    const int top = static_cast<int>(std::floor(baseline)) + y0;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            const float a =
                cov[static_cast<size_t>(y) * static_cast<size_t>(gw) + static_cast<size_t>(x)] /
                255.0f;
            // Coverage scales only the alpha, since pixels are stored straight. setPixel clips
            // whatever part of the glyph falls outside the picture.
            if (a > 0.0f) img.setPixel(x0 + x, top + y, glm::vec4(glm::vec3(color), color.w * a));
        }
    return img;
}

namespace {

// One box pass of half-width r along rows (stride 1) or columns, on premultiplied floats.
void boxPass(std::vector<glm::vec4>& px, int w, int h, int r, bool horizontal) {
    // The window sum slides along each line, so the cost per pixel doesn't grow with the radius.
    if (r <= 0) return;
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    std::vector<glm::vec4> line(static_cast<size_t>(n));
    const float inv = 1.0f / static_cast<float>(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> glm::vec4& {
            // Positions past either end repeat the edge pixel, so each window still has 2r + 1
            // samples and inv stays the right weight.
            i = std::clamp(i, 0, n - 1);
            const int x = horizontal ? i : l, y = horizontal ? l : i;
            return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        };
        glm::vec4 sum(0.0f);
        for (int i = -r; i <= r; ++i) sum += at(i);
        for (int i = 0; i < n; ++i) {
            // Results wait in a separate line because the sliding sum still has to subtract
            // unblurred pixels behind the current one.
            line[static_cast<size_t>(i)] = sum * inv;
            // Moves the window one step. With r = 1 and i = 4, the sum covers 3 to 5; adding 6 and
            // removing 3 readies it for i = 5.
            sum += at(i + r + 1) - at(i - r);
        }
        for (int i = 0; i < n; ++i) at(i) = line[static_cast<size_t>(i)];
    }
}

}  // namespace

Image blur(const Image& src, float radius) {
    if (src.empty() || radius <= 0.0f) return src;
    const int w = src.width, h = src.height;
    std::vector<glm::vec4> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                premultiply(src.pixel(x, y));
    // Three boxes whose widths add up to a Gaussian of this standard deviation.
    const float sigma = radius;
    // Finds the box width that three equal passes would need, then takes the odd widths around it,
    // since an odd box has a centre pixel. For sigma 4 the ideal is about 8.06, floored to 8 and
    // lowered to 7, so the two widths are 7 and 9.
    const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    // m is how many passes use the smaller box. For sigma 4 it is -48 / -32 = 1.5, rounded to 2,
    // so the passes are 7, 7 and 9 wide.
    const float m =
        std::round((12.0f * sigma * sigma - 3.0f * lower * lower - 12.0f * lower - 9.0f) /
                   (-4.0f * lower - 4.0f));
    for (int pass = 0; pass < 3; ++pass) {
        const int size = pass < m ? lower : upper;
        // A width of 1 gives r = 0, which boxPass skips, so a very small radius may blur nothing.
        const int r = (size - 1) / 2;
        boxPass(px, w, h, r, true);
        boxPass(px, w, h, r, false);
    }
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            storePremultiplied(
                out, x, y,
                px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
    return out;
}

Image resized(const Image& src, int width, int height) {
    Image out(width, height);
    // Returning here also keeps the scale factors below from dividing by a zero width or height.
    if (src.empty() || out.empty()) return out;
    const float sx = static_cast<float>(src.width) / static_cast<float>(width);
    const float sy = static_cast<float>(src.height) / static_cast<float>(height);
    auto bilinear = [&](float u, float v) {
        // Pixel centres sit at half coordinates, so u = 0.5 must land exactly on column 0 with no
        // share of column 1.
        const float fx = u - 0.5f, fy = v - 0.5f;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const float tx = fx - x0, ty = fy - y0;
        auto at = [&](int x, int y) {
            return premultiply(
                src.pixel(std::clamp(x, 0, src.width - 1), std::clamp(y, 0, src.height - 1)));
        };
        return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
               (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
    };
    // Shrinking averages several taps per pixel so detail doesn't alias.
    const int tx = std::max(1, static_cast<int>(std::ceil(sx))),
              ty = std::max(1, static_cast<int>(std::ceil(sy)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Taps are spread evenly over the source area of one output pixel. Shrinking 300
            // columns to 100 gives three taps, and output column 0 reads u = 0.5, 1.5 and 2.5.
            // Enlarging uses a single tap.
            glm::vec4 sum(0.0f);
            for (int j = 0; j < ty; ++j)
                for (int i = 0; i < tx; ++i)
                    sum += bilinear((x + (i + 0.5f) / tx) * sx, (y + (j + 0.5f) / ty) * sy);
            storePremultiplied(out, x, y, sum / static_cast<float>(tx * ty));
        }
    return out;
}

namespace {
// A function-local static is built on first use, so the paths are ready even for code that runs
// during static initialisation.
FontFiles& fontFilesStorage() {
    static FontFiles f;
    return f;
}
}  // namespace

const FontFiles& fontFiles() {
    return fontFilesStorage();
}
void setFontFiles(FontFiles files) {
    fontFilesStorage() = std::move(files);
}

std::vector<uint8_t> readFontFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    // Opening at the end makes tellg report the file size; a failed tellg gives -1, which is
    // clamped to 0 below.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (in) {
        bytes.resize(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        // A short read discards everything, so the caller gets the whole file or an empty vector,
        // never a truncated font.
        if (!in.read(reinterpret_cast<char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size())))
            bytes.clear();
    }
    if (bytes.empty()) log("FONT: can't read " + path);
    return bytes;
}

std::shared_ptr<const std::vector<uint8_t>> fontData(const std::string& path) {
    // Icons are drawn on a worker thread and on the main one.
    static std::mutex m;
    // Weak entries let the bytes go when the last holder drops them; the next lock() then gives
    // null and the file is read again.
    static std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>> shared;
    // Failures are held strongly, so a path that once failed stays empty for the rest of the
    // process, even if the file appears later.
    static std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> unreadable;
    // The lock is kept during the read, so two threads asking for the same font can't both load
    // it.
    std::lock_guard lock(m);
    if (auto it = unreadable.find(path); it != unreadable.end()) return it->second;
    if (auto held = shared[path].lock()) return held;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(readFontFile(path));
    if (bytes->empty())
        unreadable[path] = bytes;  // logged once: not read again
    else
        shared[path] = bytes;
    return bytes;
}

}  // namespace engine
