#include "game/content/pictures.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <glm/vec3.hpp>
#include <mutex>
#include <string>

#include "engine/image.h"
#include "engine/sprites.h"
#include "engine/worker.h"
#include "game/content/themes.h"
#include "game/core/colors.h"
#include "game/model/shapes.h"

namespace pictures {

namespace {
constexpr glm::vec4 kWhite{1.0f};

// The framed pictures: their corner radius plus shadow decide the slice border.
engine::RoundedRectStyle panelStyle() {
    engine::RoundedRectStyle panel;
    panel.fill = {0.10f, 0.13f, 0.27f, 0.92f};
    panel.cornerRadius = 48;
    panel.borderWidth = 3;
    panel.borderColor = {1, 1, 1, 0.10f};
    panel.shadowBlur = 18;
    return panel;
}
engine::RoundedRectStyle slotStyle() {
    engine::RoundedRectStyle slot;
    slot.fill = {1, 1, 1, 0.10f};
    slot.cornerRadius = 40;
    slot.borderWidth = 4;
    slot.borderColor = {1, 1, 1, 0.22f};
    return slot;
}
float frameOf(const engine::RoundedRectStyle& s) {
    const float shadow = s.shadowBlur > 0 ? s.shadowBlur + std::max(std::abs(s.shadowOffset.x),
                                                                    std::abs(s.shadowOffset.y))
                                          : 0.0f;
    return std::ceil(shadow + s.cornerRadius + 2.0f);
}

// A shape drawn as white rounded squares, one per unit cube; the slot tints it.
engine::Image shapePicture(const std::string& pattern) {
    const int cell = 48, gap = 6;
    const int rows = shapes::rowsOf(pattern), cols = shapes::columnsOf(pattern);
    engine::Image img(cols * cell, rows * cell);
    engine::RoundedRectStyle sq;
    sq.fill = kWhite;
    sq.cornerRadius = 9;
    sq.borderWidth = 3;
    sq.borderColor = {0.82f, 0.82f, 0.82f, 1.0f};
    const engine::Image square = engine::roundedRect(cell - gap, cell - gap, sq);
    for (const glm::ivec2 rc : shapes::cellsOf(pattern))
        engine::blendOver(img, square, rc.y * cell + gap / 2, rc.x * cell + gap / 2);
    return img;
}

engine::Image iconOnDisc(char32_t glyph, glm::vec4 disc) {
    engine::Image img = engine::circle(128, disc);
    engine::blendOver(img, engine::icon(glyph, 88, kWhite), 20, 20);
    return img;
}
}  // namespace

Pictures draw(const std::vector<glm::vec4>& theme) {
    Pictures out;
    auto registerSprite = [&out](std::string name, engine::Image img) {
        out.emplace_back(std::move(name), std::move(img));
    };
    registerSprite("panel", engine::roundedRect(256, 256, panelStyle()));

    engine::RoundedRectStyle button;
    button.fill = kWhite;
    button.cornerRadius = 64;
    button.shadowBlur = 10;
    button.shadowOffset = {0, 8};
    registerSprite("button",
                   engine::roundedRect(256, static_cast<int>(kButtonPixelHeight), button));

    registerSprite("slot", engine::roundedRect(256, 256, slotStyle()));

    registerSprite("disc", engine::circle(128, kWhite));
    for (const std::string& p : shapes::patterns()) registerSprite("shape:" + p, shapePicture(p));

    const glm::vec4 accent = theme.size() > 5 ? theme[5] : glm::vec4(0.3f, 0.6f, 1.0f, 1.0f);
    registerSprite("icon:home", iconOnDisc(engine::icons::kHome, accent));
    registerSprite("icon:pause", iconOnDisc(engine::icons::kPause, {1, 1, 1, 0.18f}));
    {
        // Dark sign on a white disc, so that a tint colours the disc and keeps the sign.
        engine::Image play = engine::circle(128, kWhite);
        engine::blendOver(play, engine::icon(engine::icons::kPlay, 96, {0.06f, 0.07f, 0.16f, 1}),
                          16, 16);
        registerSprite("icon:play", std::move(play));
    }
    registerSprite("icon:gift", iconOnDisc(engine::icons::kGift, {1, 1, 1, 0.18f}));
    registerSprite("icon:settings", iconOnDisc(engine::icons::kSettings, {1, 1, 1, 0.18f}));
    registerSprite("icon:share", iconOnDisc(engine::icons::kShare, {1, 1, 1, 0.18f}));
    registerSprite("icon:like", iconOnDisc(0xE8DC, {1, 1, 1, 0.18f}));  // thumb_up
    registerSprite("icon:palette", iconOnDisc(engine::icons::kPalette, {1, 1, 1, 0.18f}));
    registerSprite("icon:daily", engine::icon(engine::icons::kCasino, 96, kWhite));
    // The power-ups' icons, white so that the buttons' tints colour them.
    registerSprite("Powerup-Destroy", engine::icon(engine::icons::kHammer, 96, kWhite));
    registerSprite("Powerup-Shapes", engine::icon(engine::icons::kPuzzle, 96, kWhite));
    registerSprite("Powerup-DoubleCoin", engine::icon(engine::icons::kCoin, 96, kWhite));
    registerSprite("Theme-Icon", engine::icon(engine::icons::kPalette, 96, kWhite));
    registerSprite("icon:star", engine::icon(engine::icons::kStar, 96, kWhite));
    {
        // A soft round shadow, dark in the middle and gone at the rim.
        constexpr int n = 64;
        engine::Image blob(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                uint8_t* px = &blob.rgba[static_cast<size_t>((y * n + x) * 4)];
                px[0] = px[1] = px[2] = 255;
                px[3] = static_cast<uint8_t>(255.0f * a * a * (3 - 2 * a));
            }
        registerSprite("shadow", std::move(blob));
    }
    registerSprite("Sound-Icon", engine::icon(engine::icons::kVolumeUp, 96, kWhite));
    registerSprite("Sound-Icon_Off", engine::icon(engine::icons::kVolumeOff, 96, kWhite));
    registerSprite("icon:touch_app", engine::icon(0xE913, 128, kWhite));
    registerSprite("icon:block", engine::icon(0xE14B, 96, kWhite));
    for (int c = 1; c <= 6; ++c) {
        registerSprite(colors::symbolSprite(c), engine::icon(colors::symbolGlyph(c), 96, kWhite));
        // A cube's side: white, tinted by the cube's colour, with the symbol in dark ink.
        engine::RoundedRectStyle tileStyle;
        tileStyle.fill = kWhite;
        tileStyle.cornerRadius = 0;
        engine::Image tile = engine::roundedRect(128, 128, tileStyle);
        engine::blendOver(tile, engine::icon(colors::symbolGlyph(c), 96, {0.1f, 0.1f, 0.14f, 1}),
                          16, 16);
        registerSprite(colors::symbolTileSprite(c), tile);
    }
    registerSprite("icon:screen_rotation", engine::icon(0xE1C1, 128, kWhite));
    registerSprite("Cup_Score", engine::icon(engine::icons::kTrophy, 96, {1.0f, 0.84f, 0.3f, 1}));
    registerSprite("Cube-Score-rubic1-Icon",
                   engine::icon(engine::icons::kTrophy, 96, {1.0f, 0.84f, 0.3f, 1}));
    registerSprite("Cube-Score-rubic2-Icon",
                   engine::icon(engine::icons::kStar, 96, {0.6f, 0.9f, 1.0f, 1}));
    registerSprite("Cube-Score-Light-Icon", engine::icon(engine::icons::kTrophy, 96, {1, 1, 1, 1}));
    {
        // Dark, for light themes; on a pale disc so that it also reads on a dark bar.
        engine::Image dark = engine::circle(96, {1, 1, 1, 0.85f});
        engine::blendOver(dark, engine::icon(engine::icons::kTrophy, 72, {0.2f, 0.2f, 0.28f, 1}),
                          12, 12);
        registerSprite("Cube-Score-Dark-Icon", std::move(dark));
    }

    return out;
}

float sliceBorderOf(const std::string& sprite) {
    if (sprite == "panel") return frameOf(panelStyle());
    if (sprite == "slot") return frameOf(slotStyle());
    if (sprite == "button") return kButtonPixelHeight / 2;  // its ends are half circles
    return 0.0f;
}

namespace {
// Pictures being drawn on a worker, and the theme they are for.
struct Pending {
    std::mutex m;
    std::vector<glm::vec4> theme;
    std::future<Pictures> pictures;
};
Pending& pending() {
    static Pending p;
    return p;
}
}  // namespace

void prepare(const std::vector<glm::vec4>& theme) {
    Pending& p = pending();
    std::lock_guard lock(p.m);
    if (p.pictures.valid() && p.theme == theme) return;
    p.theme = theme;
    p.pictures = std::async(engine::kBeside, [theme] { return draw(theme); });
}

void finishPreparing() {
    Pending& p = pending();
    std::lock_guard lock(p.m);
    if (p.pictures.valid()) p.pictures.wait();
}

void registerAll(const std::vector<glm::vec4>& theme) {
    // A scene reload with the same theme keeps what the library already has.
    static std::vector<glm::vec4> drawnFor;
    if (theme == drawnFor && engine::findSprite("panel")) return;
    drawnFor = theme;
    Pictures pics;
    {
        Pending& p = pending();
        std::lock_guard lock(p.m);
        if (p.pictures.valid() && p.theme == theme) pics = p.pictures.get();
    }
    if (pics.empty()) pics = draw(theme);
    for (auto& [name, img] : pics) engine::registerSprite(name, std::move(img));
}

namespace {
void paintPattern(engine::Image& img, const themes::Backdrop& b, int theme) {
    using P = themes::Backdrop::Pattern;
    const float w = float(img.width), h = float(img.height);
    const float strength = b.patternColor.w;
    if (b.pattern == P::None || strength <= 0.0f) return;
    auto over = [&](int x, int y, float a) {
        if (a <= 0.0f) return;
        const glm::vec4 d = img.pixel(x, y);
        const glm::vec4 c{glm::vec3(d) * (1.0f - a) + glm::vec3(b.patternColor) * a, d.w};
        img.setPixel(x, y, c);
    };
    if (b.pattern == P::Dots) {
        // The same stars every time: a small generator seeded by the theme.
        uint32_t seed = 2654435761u * uint32_t(theme + 1);
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        const int count = int(w * h / 900.0f);
        for (int i = 0; i < count; ++i) {
            const float cx = next() * w, cy = next() * h, r = 0.6f + 1.6f * next();
            const float a = strength * (0.4f + 0.6f * next());
            for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
                for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                    const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                    if (x >= 0 && y >= 0 && x < img.width && y < img.height)
                        over(x, y, a * std::clamp(r + 0.5f - d, 0.0f, 1.0f));
                }
        }
        return;
    }
    const float pi2 = 6.2831853f;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float a = 0.0f;
            if (b.pattern == P::Bands) {
                a = 0.5f + 0.5f * std::sin((fx + fy) * pi2 / (w / 3.0f));
            } else if (b.pattern == P::Rings) {
                const float d = std::hypot(fx - 0.5f * w, fy - 0.85f * h);
                a = std::pow(0.5f + 0.5f * std::cos(d * pi2 / (w / 5.0f)), 12.0f);
            } else if (b.pattern == P::Grid) {
                const float cell = w / 9.0f;
                const float gx = std::abs(std::fmod(fx, cell) - cell / 2) - (cell / 2 - 1.0f);
                const float gy = std::abs(std::fmod(fy, cell) - cell / 2) - (cell / 2 - 1.0f);
                a = std::clamp(std::max(gx, gy), 0.0f, 1.0f);
            }
            over(x, y, strength * a);
        }
}
}  // namespace

engine::Image backdrop(int theme, int width, int height, bool blurred) {
    const themes::Backdrop& b = themes::theme(theme).backdrop;
    engine::Image img = engine::verticalGradient(width, height, b.top, b.bottom);
    const float w = float(width), h = float(height);
    for (const auto& g : b.glows) {
        // Drawn on a layer and blurred there, so a glow has no edge.
        engine::Image layer(width, height);
        const int d = std::max(2, int(g.radius * w));
        engine::blendOver(layer, engine::circle(d, g.color), int(g.at.x * w) - d / 2,
                          int(g.at.y * h) - d / 2);
        engine::blendOver(img, engine::blur(layer, float(d) / 7.0f), 0, 0);
    }
    paintPattern(img, b, theme);
    if (blurred) img = engine::blur(img, float(width) / 27.0f);
    return img;
}

void registerBackdrop(int theme) {
    static int registeredFor = 0;
    theme = themes::fromStored(theme);
    if (theme == registeredFor && engine::findSprite(kBackdropBlur)) return;
    registeredFor = theme;
    engine::registerSprite(kBackdrop, backdrop(theme, kBackdropWidth, kBackdropHeight, false));
    engine::registerSprite(kBackdropBlur, backdrop(theme, kBackdropWidth, kBackdropHeight, true));
}

engine::Image appIcon(int size, const std::vector<glm::vec4>& theme) {
    const float s = float(size);
    engine::RoundedRectStyle back;
    back.fill = {0.07f, 0.09f, 0.2f, 1.0f};
    back.cornerRadius = s * 0.2f;
    engine::Image img = engine::roundedRect(size, size, back);
    // Three by three cells with gaps that stay visible at 16 px.
    const float margin = s * 0.14f;
    const float gap = std::max(1.0f, std::round(s * 0.05f));
    const int cell = std::max(1, int((s - 2 * margin - 2 * gap) / 3));
    const int start = int(std::round((s - 3.0f * float(cell) - 2 * gap) / 2));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            engine::RoundedRectStyle tile;
            tile.fill = theme.empty()
                            ? glm::vec4(1.0f)
                            : theme[size_t(r * 3 + c) % std::min<size_t>(theme.size(), 8)];
            tile.fill.w = 1.0f;
            tile.cornerRadius = float(cell) * 0.22f;
            const int x = start + c * (cell + int(gap));
            const int y = start + r * (cell + int(gap));
            engine::blendOver(img, engine::roundedRect(cell, cell, tile), x, y);
        }
    return img;
}

}  // namespace pictures
