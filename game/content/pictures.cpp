#include "game/content/pictures.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
constexpr int kShapeCell = 48;
glm::ivec2 shapePictureSize(const std::string& pattern) {
    return {shapes::columnsOf(pattern) * kShapeCell, shapes::rowsOf(pattern) * kShapeCell};
}
engine::Image shapePicture(const std::string& pattern) {
    const int cell = kShapeCell, gap = 6;
    const glm::ivec2 size = shapePictureSize(pattern);
    engine::Image img(size.x, size.y);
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

constexpr int kDisc = 128;
engine::Image iconOnDisc(char32_t glyph, glm::vec4 disc) {
    engine::Image img = engine::circle(kDisc, disc);
    engine::blendOver(img, engine::icon(glyph, 88, kWhite), 20, 20);
    return img;
}

constexpr int kButtonHeight = static_cast<int>(kButtonPixelHeight);
engine::Image buttonPicture() {
    engine::RoundedRectStyle button;
    button.fill = kWhite;
    button.cornerRadius = 64;
    button.shadowBlur = 10;
    button.shadowOffset = {0, 8};
    return engine::roundedRect(256, kButtonHeight, button);
}

// The keyboard's focus: the button's own outline, thick, so it sits exactly on the pill drawn
// by buttonPicture (same shadow room, no shadow).
engine::Image focusRingPicture() {
    engine::RoundedRectStyle ring;
    ring.fill = glm::vec4(0.0f);
    ring.cornerRadius = 64;
    ring.borderWidth = 14;
    ring.borderColor = kWhite;
    ring.shadowBlur = 10;
    ring.shadowOffset = {0, 8};
    ring.shadowColor = glm::vec4(0.0f);
    return engine::roundedRect(256, kButtonHeight, ring);
}

// Dark sign on a white disc, so that a tint colours the disc and keeps the sign.
engine::Image playPicture() {
    engine::Image play = engine::circle(kDisc, kWhite);
    engine::blendOver(play, engine::icon(engine::icons::kPlay, 96, {0.06f, 0.07f, 0.16f, 1}), 16,
                      16);
    return play;
}

// A soft round shadow, dark in the middle and gone at the rim.
constexpr int kBlobSize = 64;
engine::Image shadowBlob() {
    constexpr int n = kBlobSize;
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
    return blob;
}

// A cube's side: white, tinted by the cube's colour, with the symbol in dark ink.
engine::Image symbolTile(int c) {
    engine::RoundedRectStyle tileStyle;
    tileStyle.fill = kWhite;
    tileStyle.cornerRadius = 0;
    engine::Image tile = engine::roundedRect(128, 128, tileStyle);
    engine::blendOver(tile, engine::icon(colors::symbolGlyph(c), 96, {0.1f, 0.1f, 0.14f, 1}), 16,
                      16);
    return tile;
}

// Dark, for light themes; on a pale disc so that it also reads on a dark bar.
engine::Image darkScoreIcon() {
    engine::Image dark = engine::circle(96, {1, 1, 1, 0.85f});
    engine::blendOver(dark, engine::icon(engine::icons::kTrophy, 72, {0.2f, 0.2f, 0.28f, 1}), 12,
                      12);
    return dark;
}

struct JobList {
    std::vector<Job> out;

    void add(std::string name, glm::ivec2 size, std::function<engine::Image()> draw) {
        out.push_back({std::move(name), size, std::move(draw)});
    }
    void icon(std::string name, char32_t glyph, int size, glm::vec4 color) {
        add(std::move(name), {size, size}, [=] { return engine::icon(glyph, size, color); });
    }
    void onDisc(std::string name, char32_t glyph, glm::vec4 disc) {
        add(std::move(name), {kDisc, kDisc}, [=] { return iconOnDisc(glyph, disc); });
    }
};

void addFrames(JobList& l) {
    l.add("panel", {256, 256}, [] { return engine::roundedRect(256, 256, panelStyle()); });
    l.add("button", {256, kButtonHeight}, buttonPicture);
    l.add("focusRing", {256, kButtonHeight}, focusRingPicture);
    l.add("slot", {256, 256}, [] { return engine::roundedRect(256, 256, slotStyle()); });
    l.add("disc", {kDisc, kDisc}, [] { return engine::circle(kDisc, kWhite); });
    for (const std::string& p : shapes::patterns())
        l.add("shape:" + p, shapePictureSize(p), [p] { return shapePicture(p); });
}

void addMenuIcons(JobList& l, const std::vector<glm::vec4>& theme) {
    const glm::vec4 accent = theme.size() > 5 ? theme[5] : glm::vec4(0.3f, 0.6f, 1.0f, 1.0f);
    const glm::vec4 faint{1, 1, 1, 0.18f};
    l.onDisc("icon:home", engine::icons::kHome, accent);
    l.onDisc("icon:pause", engine::icons::kPause, faint);
    l.add("icon:play", {kDisc, kDisc}, playPicture);
    l.onDisc("icon:gift", engine::icons::kGift, faint);
    l.onDisc("icon:settings", engine::icons::kSettings, faint);
    l.onDisc("icon:share", engine::icons::kShare, faint);
    l.onDisc("icon:like", 0xE8DC, faint);  // thumb_up
    l.onDisc("icon:palette", engine::icons::kPalette, faint);
    l.icon("icon:daily", engine::icons::kCasino, 96, kWhite);
}

void addPlayIcons(JobList& l) {
    // The power-ups' icons, white so that the buttons' tints colour them.
    l.icon("Powerup-Destroy", engine::icons::kHammer, 96, kWhite);
    l.icon("Powerup-Shapes", engine::icons::kPuzzle, 96, kWhite);
    l.icon("Powerup-DoubleCoin", engine::icons::kCoin, 96, kWhite);
    l.icon("Theme-Icon", engine::icons::kPalette, 96, kWhite);
    l.icon("icon:star", engine::icons::kStar, 96, kWhite);
    l.add("shadow", {kBlobSize, kBlobSize}, shadowBlob);
    l.icon("Sound-Icon", engine::icons::kVolumeUp, 96, kWhite);
    l.icon("Sound-Icon_Off", engine::icons::kVolumeOff, 96, kWhite);
    l.icon("icon:touch_app", 0xE913, 128, kWhite);
    l.icon("icon:block", 0xE14B, 96, kWhite);
    for (int c = 1; c <= 6; ++c) {
        l.icon(colors::symbolSprite(c), colors::symbolGlyph(c), 96, kWhite);
        l.add(colors::symbolTileSprite(c), {128, 128}, [c] { return symbolTile(c); });
    }
    l.icon("icon:screen_rotation", 0xE1C1, 128, kWhite);
}

void addScoreIcons(JobList& l) {
    l.icon("Cup_Score", engine::icons::kTrophy, 96, {1.0f, 0.84f, 0.3f, 1});
    l.icon("Cube-Score-rubic1-Icon", engine::icons::kTrophy, 96, {1.0f, 0.84f, 0.3f, 1});
    l.icon("Cube-Score-rubic2-Icon", engine::icons::kStar, 96, {0.6f, 0.9f, 1.0f, 1});
    l.icon("Cube-Score-Light-Icon", engine::icons::kTrophy, 96, {1, 1, 1, 1});
    l.add("Cube-Score-Dark-Icon", {96, 96}, darkScoreIcon);
}
}  // namespace

std::vector<Job> jobs(const std::vector<glm::vec4>& theme) {
    JobList l;
    addFrames(l);
    addMenuIcons(l, theme);
    addPlayIcons(l);
    addScoreIcons(l);
    return std::move(l.out);
}

float sliceBorderOf(const std::string& sprite) {
    if (sprite == "panel") return frameOf(panelStyle());
    if (sprite == "slot") return frameOf(slotStyle());
    // Their ends are half circles.
    if (sprite == "button" || sprite == "focusRing") return kButtonPixelHeight / 2;
    return 0.0f;
}

namespace {
// What the library holds, so that asking again costs nothing: the theme the pictures are for,
// and the theme of the backdrop pair (0: none).
std::vector<glm::vec4> g_picturesFor;
int g_backdropFor = 0;

// The pictures prepare draws, and how far they have come.
struct Stream {
    std::mutex m;
    std::condition_variable changed;
    std::vector<glm::vec4> theme;
    int backdropTheme = 0;
    std::vector<Job> jobs;                               // not changed while the worker runs
    std::deque<std::pair<size_t, engine::Image>> drawn;  // job, picture: not handed on yet
    size_t waiting = 0;                                  // bytes in `drawn`
    bool stop = false, finished = false;
    std::future<void> worker;
    // The main thread's own.
    size_t next = 0;      // the job to draw next, without threads
    size_t handedOn = 0;  // jobs registered
    bool active = false, reserved = false;
    // An exit during the splash that skipped finishPreparing would otherwise wait for good on a
    // worker that waits on its bound.
    ~Stream();
};
Stream& stream() {
    static Stream s;
    return s;
}

void draw(Stream& s) {
    // Many of the pictures are icons: the icon font is read once for all of them.
    const auto iconFont = engine::fontData(engine::fontFiles().icons);
    for (size_t i = 0; i < s.jobs.size(); ++i) {
        {
            std::unique_lock lock(s.m);
            s.changed.wait(lock, [&s] { return s.stop || s.waiting < kDrawnAhead; });
            if (s.stop) break;
        }
        engine::Image img = s.jobs[i].draw();
        std::lock_guard lock(s.m);
        s.waiting += img.rgba.size();
        s.drawn.emplace_back(i, std::move(img));
        s.changed.notify_all();
    }
    std::lock_guard lock(s.m);
    s.finished = true;
    s.changed.notify_all();
}

void stopDrawing(Stream& s) {
    {
        std::lock_guard lock(s.m);
        s.stop = true;
    }
    s.changed.notify_all();
    if (s.worker.valid()) s.worker.wait();
}

Stream::~Stream() {
    stopDrawing(*this);
}

void handOn(Stream& s, size_t job, engine::Image img) {
    const Job& j = s.jobs[job];
    assert(img.empty() || glm::ivec2(img.width, img.height) == j.size);
    engine::registerSprite(j.name, std::move(img));
    if (++s.handedOn < s.jobs.size()) return;
    s.active = false;
    g_picturesFor = s.theme;
    g_backdropFor = s.backdropTheme;
}

// Hands on what the worker has drawn; without threads, draws up to the bound itself. `all`:
// everything still to come, now, still no more than the bound ahead (a run without a window
// drops each picture as it is registered).
void take(Stream& s, bool all) {
    if (!s.active) return;
    if constexpr (engine::kHasThreads) {
        for (;;) {
            std::deque<std::pair<size_t, engine::Image>> got;
            bool finished = false;
            {
                std::unique_lock lock(s.m);
                if (all) s.changed.wait(lock, [&s] { return s.finished || !s.drawn.empty(); });
                got.swap(s.drawn);
                s.waiting = 0;
                finished = s.finished;
            }
            s.changed.notify_all();
            for (auto& [job, img] : got) handOn(s, job, std::move(img));
            if (!all || finished) break;
        }
    } else {
        const auto iconFont = engine::fontData(engine::fontFiles().icons);
        for (size_t bytes = 0; s.next < s.jobs.size() && (all || bytes < kDrawnAhead);) {
            engine::Image img = s.jobs[s.next].draw();
            bytes += img.rgba.size();
            handOn(s, s.next++, std::move(img));
        }
    }
}
}  // namespace

void prepare(const std::vector<glm::vec4>& theme, int backdropTheme) {
    Stream& s = stream();
    backdropTheme = themes::fromStored(backdropTheme);
    if (s.active && s.theme == theme && s.backdropTheme == backdropTheme) return;
    stopDrawing(s);
    s.theme = theme;
    s.backdropTheme = backdropTheme;
    // The backdrop first: its blur needs the most scratch memory, best spent before the atlas
    // is made.
    s.jobs = {{kBackdrop,
               {kBackdropWidth, kBackdropHeight},
               [backdropTheme] {
                   return backdrop(backdropTheme, kBackdropWidth, kBackdropHeight, false);
               }},
              {kBackdropBlur, {kBackdropWidth, kBackdropHeight}, [backdropTheme] {
                   return backdrop(backdropTheme, kBackdropWidth, kBackdropHeight, true);
               }}};
    for (Job& j : jobs(theme)) s.jobs.push_back(std::move(j));
    if (engine::spritePixels() == engine::SpritePixels::Dropped) {
        // Nothing will show them: their sizes are all there is to hand on, and they cost nothing.
        for (const Job& j : s.jobs) engine::registerSprite(j.name, j.size, j.draw);
        s.active = false;
        g_picturesFor = theme;
        g_backdropFor = backdropTheme;
        return;
    }
    s.drawn.clear();
    s.waiting = 0;
    s.stop = s.finished = false;
    s.next = s.handedOn = 0;
    s.active = true;
    s.reserved = false;
    // It replaces them: what the library holds is theirs only once all have come.
    g_picturesFor.clear();
    g_backdropFor = 0;
    if constexpr (engine::kHasThreads) s.worker = std::async(std::launch::async, [&s] { draw(s); });
}

void arrive() {
    Stream& s = stream();
    if (!s.active) return;
    if (!s.reserved) {
        s.reserved = true;
        for (const Job& j : s.jobs) engine::reserveSprite(j.name, j.size);
    }
    take(s, false);
}

size_t waitingBytes() {
    Stream& s = stream();
    std::lock_guard lock(s.m);
    return s.waiting;
}

void finishPreparing() {
    stopDrawing(stream());
}

void registerAll(const std::vector<glm::vec4>& theme) {
    Stream& s = stream();
    take(s, true);
    // A scene reload with the same theme keeps what the library already has.
    if (theme == g_picturesFor && engine::findSprite("panel") && !engine::spriteArriving("panel"))
        return;
    // Stopped before the end, what it left is drawn here; the backdrop too, when asked for.
    s.active = false;
    const auto iconFont = engine::fontData(engine::fontFiles().icons);
    for (Job& j : jobs(theme)) engine::registerSprite(j.name, j.size, j.draw);
    g_picturesFor = theme;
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
    take(stream(), true);
    theme = themes::fromStored(theme);
    if (theme == g_backdropFor && engine::findSprite(kBackdropBlur) &&
        !engine::spriteArriving(kBackdropBlur))
        return;
    g_backdropFor = theme;
    for (const bool blurred : {false, true})
        engine::registerSprite(
            blurred ? kBackdropBlur : kBackdrop, {kBackdropWidth, kBackdropHeight},
            [theme, blurred] { return backdrop(theme, kBackdropWidth, kBackdropHeight, blurred); });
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
