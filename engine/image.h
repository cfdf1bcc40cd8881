// CPU pictures: the RGBA images the game draws in code (panels, discs, gradients, icons, blurred
// backdrops) before they become sprites. Nothing here touches the GPU.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Straight (not premultiplied) RGBA8, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    // A picture of one colour (components 0..1).
    Image(int w, int h, glm::vec4 fill = glm::vec4(0.0f));
    bool empty() const { return width <= 0 || height <= 0; }
    // Colour at a pixel, components 0..1; transparent black outside the picture.
    glm::vec4 pixel(int x, int y) const;
    void setPixel(int x, int y, glm::vec4 c);
};

// Paints `src` over `dst` with its top-left corner at (x, y); parts outside are clipped.
void blendOver(Image& dst, const Image& src, int x, int y);

struct RoundedRectStyle {
    glm::vec4 fill{1.0f};
    float cornerRadius = 24.0f;  // pixels, clamped to half the shorter side
    float borderWidth = 0.0f;    // drawn inside the shape
    glm::vec4 borderColor{0.0f, 0.0f, 0.0f, 1.0f};
    // A soft shadow under the shape. The shape shrinks to leave room for it inside the picture.
    float shadowBlur = 0.0f;             // pixels
    glm::vec2 shadowOffset{0.0f, 6.0f};  // pixels, y down as in the picture
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.35f};
};

// Anti-aliased rounded rectangle filling a width x height picture (minus the shadow margin).
Image roundedRect(int width, int height, const RoundedRectStyle& style = {});
// Anti-aliased disc filling a diameter x diameter picture, with an optional inner border.
Image circle(int diameter, glm::vec4 fill, float borderWidth = 0.0f,
             glm::vec4 borderColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
// Top colour at the first row, bottom colour at the last, linear between.
Image verticalGradient(int width, int height, glm::vec4 top, glm::vec4 bottom);
// A glyph of the Material Icons font (by codepoint, e.g. 0xE88A home) filling size x size,
// placed on the font's em square. A missing font or glyph gives a transparent picture and a log.
Image icon(char32_t codepoint, int size, glm::vec4 color = glm::vec4(1.0f));
// Codepoints of the Material Icons glyphs the game uses (as this font numbers them).
namespace icons {
constexpr char32_t kHome = 0xE88A;
constexpr char32_t kPause = 0xE034;
constexpr char32_t kPlay = 0xE037;  // play_arrow
constexpr char32_t kSettings = 0xE8B8;
constexpr char32_t kStar = 0xE838;
constexpr char32_t kShare = 0xE80D;
constexpr char32_t kVolumeUp = 0xE050;
constexpr char32_t kVolumeOff = 0xE04F;
constexpr char32_t kCasino = 0xEB40;
constexpr char32_t kPalette = 0xE40A;
constexpr char32_t kGift = 0xE8F6;
constexpr char32_t kTrophy = 0xEA23;  // emoji_events; 0xEA65 is the party popper
constexpr char32_t kHammer = 0xE90E;  // gavel: "build" (0xE869) is a wrench
constexpr char32_t kPuzzle = 0xE87B;  // extension
constexpr char32_t kCoin = 0xE263;    // monetization_on
}  // namespace icons

// Gaussian-like blur (three box passes) with a spread of about `radius` pixels (its standard
// deviation); keeps the size and clamps at the edges, so a backdrop stays opaque to its border.
Image blur(const Image& src, float radius);
// Bilinear resample: a small copy blurs fast and still draws full screen.
Image resized(const Image& src, int width, int height);

// Where the fonts live. The defaults are Debian's paths; phones set their own at start.
struct FontFiles {
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string icons =
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
};
const FontFiles& fontFiles();
void setFontFiles(FontFiles files);
// The bytes of a font file, read once and shared while anyone holds them, then read again when
// next asked for: whoever draws many icons holds the icon font for the while. Empty if it can't
// be read (logged once).
std::shared_ptr<const std::vector<uint8_t>> fontData(const std::string& path);
// The same, read now and not kept: for a file needed once, like the text faces the glyph atlas
// bakes from (1.5 MB that would otherwise stay resident). Empty if it can't be read (logged).
std::vector<uint8_t> readFontFile(const std::string& path);

}  // namespace engine
