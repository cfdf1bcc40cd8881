#include "game/content/pictures.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <string>

#include "engine/image.h"
#include "engine/sprites.h"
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
    registerSprite("icon:gift", iconOnDisc(engine::icons::kGift, {1, 1, 1, 0.18f}));
    registerSprite("icon:settings", iconOnDisc(engine::icons::kSettings, {1, 1, 1, 0.18f}));
    registerSprite("Sound-Icon", engine::icon(engine::icons::kVolumeUp, 96, kWhite));
    registerSprite("Sound-Icon_Off", engine::icon(engine::icons::kVolumeOff, 96, kWhite));
    registerSprite("icon:touch_app", engine::icon(0xE913, 128, kWhite));
    registerSprite("icon:screen_rotation", engine::icon(0xE1C1, 128, kWhite));
    registerSprite("Cup_Score", engine::icon(engine::icons::kTrophy, 96, {1.0f, 0.84f, 0.3f, 1}));
    registerSprite("Cube-Score-rubic1-Icon",
                   engine::icon(engine::icons::kTrophy, 96, {1.0f, 0.84f, 0.3f, 1}));
    registerSprite("Cube-Score-rubic2-Icon",
                   engine::icon(engine::icons::kStar, 96, {0.6f, 0.9f, 1.0f, 1}));
    registerSprite("Cube-Score-Light-Icon", engine::icon(engine::icons::kTrophy, 96, {1, 1, 1, 1}));
    registerSprite("Cube-Score-Dark-Icon",
                   engine::icon(engine::icons::kTrophy, 96, {0.2f, 0.2f, 0.28f, 1}));

    // The backdrop: a deep gradient with a soft glow, and its blurred twin for play.
    const glm::vec4 top{0.13f, 0.20f, 0.42f, 1}, bottom{0.03f, 0.04f, 0.12f, 1};
    engine::Image bg = engine::verticalGradient(270, 480, top, bottom);
    engine::Image glow(270, 480);
    engine::blendOver(glow, engine::circle(200, {accent.x, accent.y, accent.z, 0.18f}), 35, 130);
    engine::blendOver(bg, engine::blur(glow, 28), 0, 0);
    registerSprite(kBackdrop, bg);
    registerSprite(kBackdropBlur, engine::blur(bg, 10));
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
    p.pictures = std::async(std::launch::async, [theme] { return draw(theme); });
}

void finishPreparing() {
    Pending& p = pending();
    std::lock_guard lock(p.m);
    if (p.pictures.valid()) p.pictures.wait();
}

void registerAll(const std::vector<glm::vec4>& theme) {
    // A scene reload with the same theme keeps what the library already has.
    static std::vector<glm::vec4> drawnFor;
    if (theme == drawnFor && engine::findSprite(kBackdropBlur)) return;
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
