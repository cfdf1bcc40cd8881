/*
 * Builds the fixed table of colour themes in code and hands out references into it by theme
 * number. A lookup runs from the 1-based number through a range check that turns unknown numbers
 * into 1, then to a zero-based index into a vector built at the first request and kept from then
 * on. The table is const once built, so callers share the same entries and nothing is copied per
 * lookup. The range check trusts the header's count rather than the vector's size, so the two have
 * to agree.
 */
#include "game/content/themes.h"

#include "engine/i18n.h"

namespace themes {
namespace {

// Takes the channels as 0 to 255 but alpha already as 0 to 1, since the glows and patterns give
// their strength as a fraction. Nothing is clamped, so a channel above 255 would come out above 1.
glm::vec4 rgb(int r, int g, int b, float a = 1.0f) {
    // Each channel becomes a float before the division; dividing the integers would give 0 for
    // everything below 255. For example rgb(255, 94, 87) gives about (1.0, 0.369, 0.341, 1.0).
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, a};
}

using P = Backdrop::Pattern;

// Fills each Theme by position, so the order of values has to follow the struct: name, colours,
// backdrop, light flag, icon style. Inside the backdrop it is top, bottom, glows, pattern, pattern
// colour; Lagoon stops after the glows and so keeps the defaults, no pattern and a fully
// transparent pattern colour. Each list holds ten colours, and the last, used for labels, is dark
// where the light flag is true and pale where it is false. Themes with the flag set use icon style
// 2, the others 0 or 1.
std::vector<Theme> makeThemes() {
    // A theme's number is its place in this vector plus one, and the stored selection refers to
    // that number. Inserting or reordering entries would therefore give players another theme than
    // the one they chose; a new one belongs at the end.
    std::vector<Theme> t;
    // 1 Lagoon: bright, well separated hues on a deep blue.
    t.push_back(
        {N_("Lagoon"),
         {rgb(255, 94, 87), rgb(255, 177, 59), rgb(255, 221, 87), rgb(110, 214, 97),
          rgb(56, 201, 190), rgb(77, 150, 255), rgb(155, 107, 255), rgb(255, 112, 181),
          rgb(255, 196, 61), rgb(245, 247, 255)},
         {rgb(33, 51, 107), rgb(8, 10, 31), {{rgb(77, 150, 255, 0.18f), {0.5f, 0.45f}, 0.7f}}},
         false,
         0});
    // 2 Ember: warm hues on a smouldering maroon.
    t.push_back({N_("Ember"),
                 {rgb(255, 99, 72), rgb(255, 167, 38), rgb(255, 213, 79), rgb(205, 220, 57),
                  rgb(255, 138, 128), rgb(240, 98, 146), rgb(255, 183, 77), rgb(186, 160, 255),
                  rgb(255, 171, 64), rgb(255, 243, 230)},
                 {rgb(78, 24, 28),
                  rgb(20, 7, 9),
                  {{rgb(255, 120, 40, 0.16f), {0.3f, 0.75f}, 0.6f},
                   {rgb(255, 60, 60, 0.10f), {0.8f, 0.2f}, 0.5f}},
                  P::Bands,
                  rgb(255, 255, 255, 0.03f)},
                 false,
                 0});
    // 3 Midnight: near black, pastel pieces that glow against it.
    t.push_back({N_("Midnight"),
                 {rgb(255, 138, 160), rgb(255, 204, 128), rgb(255, 241, 118), rgb(165, 230, 140),
                  rgb(128, 222, 234), rgb(130, 177, 255), rgb(179, 157, 219), rgb(244, 143, 177),
                  rgb(255, 213, 79), rgb(236, 236, 252)},
                 {rgb(22, 22, 40),
                  rgb(4, 4, 10),
                  {{rgb(120, 110, 255, 0.12f), {0.5f, 0.3f}, 0.8f}},
                  P::Dots,
                  rgb(255, 255, 255, 0.10f)},
                 false,
                 1});
    // 4 Paper: ink colours on warm cream.
    t.push_back({N_("Paper"),
                 {rgb(239, 108, 97), rgb(255, 167, 84), rgb(250, 204, 70), rgb(129, 199, 112),
                  rgb(77, 182, 172), rgb(100, 160, 235), rgb(168, 140, 230), rgb(240, 128, 168),
                  rgb(255, 183, 77), rgb(40, 34, 44)},
                 {rgb(252, 248, 238),
                  rgb(233, 224, 204),
                  {{rgb(255, 210, 150, 0.25f), {0.2f, 0.2f}, 0.6f}},
                  P::Grid,
                  rgb(120, 100, 80, 0.07f)},
                 true,
                 2});
    // 5 Mint: fresh greens and blues on pale mint.
    t.push_back({N_("Mint"),
                 {rgb(255, 128, 112), rgb(255, 183, 77), rgb(240, 210, 60), rgb(102, 204, 120),
                  rgb(38, 198, 180), rgb(92, 170, 240), rgb(150, 150, 240), rgb(240, 130, 180),
                  rgb(120, 210, 160), rgb(14, 52, 44)},
                 {rgb(230, 249, 240),
                  rgb(186, 228, 210),
                  {{rgb(255, 255, 255, 0.45f), {0.7f, 0.3f}, 0.7f}},
                  P::Rings,
                  rgb(20, 120, 90, 0.07f)},
                 true,
                 2});
    // 6 Sky: a clear day.
    t.push_back({N_("Sky"),
                 {rgb(255, 122, 122), rgb(255, 176, 80), rgb(255, 214, 90), rgb(120, 210, 110),
                  rgb(64, 200, 220), rgb(110, 160, 255), rgb(170, 140, 255), rgb(255, 140, 200),
                  rgb(255, 200, 90), rgb(16, 34, 72)},
                 {rgb(226, 241, 255),
                  rgb(170, 206, 245),
                  {{rgb(255, 255, 255, 0.55f), {0.25f, 0.25f}, 0.45f},
                   {rgb(255, 255, 255, 0.40f), {0.8f, 0.6f}, 0.4f}},
                  P::None,
                  {}},
                 true,
                 2});
    // 7 Forest: deep greens with leaf and berry pieces.
    t.push_back({N_("Forest"),
                 {rgb(239, 122, 90), rgb(255, 196, 84), rgb(230, 230, 110), rgb(139, 214, 110),
                  rgb(90, 205, 160), rgb(120, 190, 230), rgb(200, 160, 240), rgb(245, 140, 160),
                  rgb(220, 200, 90), rgb(234, 250, 236)},
                 {rgb(26, 62, 42),
                  rgb(6, 18, 12),
                  {{rgb(140, 220, 120, 0.12f), {0.5f, 0.2f}, 0.7f}},
                  P::Bands,
                  rgb(0, 0, 0, 0.12f)},
                 false,
                 1});
    // 8 Sand: sunny dunes.
    t.push_back({N_("Sand"),
                 {rgb(235, 110, 90), rgb(250, 160, 70), rgb(240, 200, 60), rgb(140, 195, 90),
                  rgb(60, 185, 175), rgb(100, 150, 230), rgb(170, 130, 220), rgb(235, 120, 160),
                  rgb(250, 170, 80), rgb(58, 34, 18)},
                 {rgb(255, 238, 212),
                  rgb(240, 206, 164),
                  {{rgb(255, 250, 230, 0.5f), {0.75f, 0.15f}, 0.5f}},
                  P::Bands,
                  rgb(200, 140, 70, 0.06f)},
                 true,
                 2});
    // 9 Neon: high contrast, full-strength colours on black, white text.
    t.push_back({N_("Neon"),
                 {rgb(255, 64, 96), rgb(255, 160, 0), rgb(255, 240, 0), rgb(0, 255, 110),
                  rgb(0, 240, 255), rgb(70, 150, 255), rgb(200, 100, 255), rgb(255, 70, 220),
                  rgb(255, 220, 0), rgb(255, 255, 255)},
                 {rgb(0, 0, 0), rgb(0, 0, 0), {}, P::Grid, rgb(0, 240, 255, 0.10f)},
                 false,
                 1});
    // 10 Snow: high contrast light, black text on white.
    t.push_back(
        {N_("Snow"),
         {rgb(239, 83, 80), rgb(245, 124, 0), rgb(251, 192, 45), rgb(67, 160, 71), rgb(0, 151, 167),
          rgb(30, 136, 229), rgb(142, 36, 170), rgb(216, 27, 96), rgb(255, 179, 0), rgb(0, 0, 0)},
         {rgb(255, 255, 255), rgb(238, 242, 247), {}, P::Dots, rgb(0, 0, 0, 0.05f)},
         true,
         2});
    // 11 Aurora: green and violet lights over a polar night.
    t.push_back({N_("Aurora"),
                 {rgb(255, 120, 150), rgb(255, 190, 100), rgb(240, 240, 120), rgb(100, 240, 160),
                  rgb(80, 230, 230), rgb(120, 170, 255), rgb(190, 140, 255), rgb(255, 150, 220),
                  rgb(120, 240, 190), rgb(230, 255, 248)},
                 {rgb(16, 40, 58),
                  rgb(8, 10, 28),
                  {{rgb(80, 255, 170, 0.14f), {0.3f, 0.25f}, 0.6f},
                   {rgb(180, 90, 255, 0.12f), {0.75f, 0.4f}, 0.55f}},
                  P::None,
                  {}},
                 false,
                 1});
    // 12 Volcano: glowing rock.
    t.push_back({N_("Volcano"),
                 {rgb(255, 82, 82), rgb(255, 145, 0), rgb(255, 215, 64), rgb(174, 234, 0),
                  rgb(255, 110, 64), rgb(255, 180, 160), rgb(234, 128, 252), rgb(255, 64, 129),
                  rgb(255, 145, 0), rgb(255, 236, 222)},
                 {rgb(42, 11, 9),
                  rgb(8, 2, 2),
                  {{rgb(255, 80, 0, 0.16f), {0.5f, 1.0f}, 0.8f}},
                  P::Rings,
                  rgb(255, 120, 60, 0.05f)},
                 false,
                 1});
    // 13 Abyss: cold blues of the deep sea, lit by bright fish.
    t.push_back({N_("Abyss"),
                 {rgb(255, 110, 110), rgb(255, 190, 90), rgb(255, 235, 110), rgb(120, 230, 150),
                  rgb(0, 229, 255), rgb(100, 180, 255), rgb(170, 150, 255), rgb(255, 130, 200),
                  rgb(0, 200, 230), rgb(220, 236, 255)},
                 {rgb(10, 26, 62),
                  rgb(2, 4, 16),
                  {{rgb(0, 180, 255, 0.12f), {0.5f, 0.0f}, 0.8f}},
                  P::Dots,
                  rgb(150, 220, 255, 0.08f)},
                 false,
                 1});
    // 14 Galaxy: violet space with stars.
    t.push_back({N_("Galaxy"),
                 {rgb(255, 110, 160), rgb(255, 180, 110), rgb(255, 230, 120), rgb(130, 230, 160),
                  rgb(100, 220, 255), rgb(140, 160, 255), rgb(210, 140, 255), rgb(255, 140, 230),
                  rgb(200, 160, 255), rgb(248, 240, 255)},
                 {rgb(38, 16, 62),
                  rgb(8, 4, 20),
                  {{rgb(200, 100, 255, 0.14f), {0.7f, 0.3f}, 0.6f},
                   {rgb(80, 120, 255, 0.10f), {0.2f, 0.7f}, 0.5f}},
                  P::Dots,
                  rgb(255, 255, 255, 0.16f)},
                 false,
                 1});
    // The entries pushed above must number at least kCount, 14 here. With a larger kCount the
    // range check would let through a number whose index lies past the end; with a smaller one the
    // last themes could not be reached and would show as theme 1.
    return t;
}

// Keeps one table for the whole program, so references handed out from it stay valid until static
// objects are destroyed at exit.
const std::vector<Theme>& all() {
    // Built at the first call, not at program start; the language guarantees a single
    // initialisation even if two threads arrive together.
    static const std::vector<Theme> t = makeThemes();
    return t;
}

}  // namespace

// Maps any integer into 1 to kCount, so its result can be used for a lookup without another check.
int fromStored(int stored) {
    // The test starts at 2 because 1 gives 1 on either branch. So 2 and 14 come back unchanged,
    // while -3, 0 and 15 become 1.
    return stored >= 2 && stored <= kCount ? stored : 1;
}

const Theme& theme(int t) {
    // The check comes before the subtraction: its result is at least 1, so the index never drops
    // below 0 and the cast cannot wrap to a huge value. Theme 5 reads index 4, Mint; theme 0
    // becomes 1 and reads index 0, Lagoon.
    return all()[static_cast<size_t>(fromStored(t) - 1)];
}

const std::vector<glm::vec4>& colors(int t) {
    // Refers to the list inside the table entry, so it lives as long as the table and falls back
    // to theme 1 in the same way.
    return theme(t).colors;
}

}  // namespace themes
