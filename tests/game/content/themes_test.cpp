// The themes: readable labels on every backdrop, distinct pictures, the kinds a player can choose
// between, and the theme a stored number gives.
#include "game/content/themes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/harness.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/content/pictures.h"
#include "game/core/names.h"
#include "game/menus/theme_color_control.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/ui_kit.h"

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(glm::vec4 c) {
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.x) + 0.7152 * lin(c.y) + 0.0722 * lin(c.z);
}
double contrast(glm::vec4 a, glm::vec4 b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The lowest contrast of a colour against any pixel of a picture.
double worstContrast(glm::vec4 c, const engine::Image& img) {
    double worst = 1e9;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) worst = std::min(worst, contrast(c, img.pixel(x, y)));
    return worst;
}

TEST(Themes, LabelsAndCaptionsAreReadableOnEveryTheme) {
    int light = 0, dark = 0, highContrast = 0;
    for (int t = 1; t <= themes::kCount; ++t) {
        const themes::Theme& th = themes::theme(t);
        SCOPED_TRACE(th.name);
        ASSERT_GE(th.colors.size(), 10u);
        for (bool blurred : {false, true}) {
            const engine::Image bg =
                pictures::backdrop(t, pictures::kBackdropWidth, pictures::kBackdropHeight, blurred);
            EXPECT_GE(worstContrast(th.colors[9], bg), 4.5) << (blurred ? "blurred" : "sharp");
        }
        // Captions are dark ink on buttons tinted with these entries.
        for (size_t entry : {0u, 3u})
            EXPECT_GE(contrast(kit::kInk, th.colors[entry]), 4.5) << "button entry " << entry;
        const engine::Image bg = pictures::backdrop(t, 27, 48, false);
        const double mid = luminance(bg.pixel(13, 24));
        (th.light ? light : dark) += 1;
        EXPECT_EQ(th.light, mid > 0.4) << "a light theme has a light backdrop";
        if (worstContrast(th.colors[9], bg) >= 15) ++highContrast;
    }
    EXPECT_GE(light, 2);
    EXPECT_GE(dark, 2);
    EXPECT_GE(highContrast, 1);
}

TEST(Themes, EveryBackdropAndItsBlurredTwinDiffer) {
    std::set<std::string> seen;  // a set of byte vectors trips a false -Wstringop-overread
    for (int t = 1; t <= themes::kCount; ++t) {
        const auto sharp = pictures::backdrop(t, 90, 160, false);
        const auto blurred = pictures::backdrop(t, 90, 160, true);
        EXPECT_TRUE(seen.insert(std::string(sharp.rgba.begin(), sharp.rgba.end())).second)
            << "theme " << t << " looks like another";
        EXPECT_NE(sharp.rgba, blurred.rgba) << "theme " << t;
        EXPECT_EQ(sharp.rgba, pictures::backdrop(t, 90, 160, false).rgba) << "drawn the same";
    }
}

TEST(Themes, AStoredNumberNamesItsThemeAndAnyOtherIsThemeOne) {
    const std::pair<int, int> cases[] = {{0, 1},  {1, 1},  {2, 2}, {14, 14},
                                         {15, 1}, {99, 1}, {-3, 1}};
    for (auto [stored, want] : cases) EXPECT_EQ(themes::fromStored(stored), want) << stored;
}

// The scene as a stored theme makes it: colours ready before any button tints itself, the
// theme's backdrop in the menus and its blurred twin in play.
class ThemedScene : public ::testing::Test {
  protected:
    engine::Harness h;
    void load(int stored) {
        engine::prefs().setInt("selectedTheme", stored);
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kScene1);
        h.frames(1);
    }
    ThemeColorControl& control() { return h.component<ThemeColorControl>(names::kScript); }
};

TEST_F(ThemedScene, ButtonsLabelsAndBackdropFollowTheStoredTheme) {
    for (int stored : {14, 99}) {
        SCOPED_TRACE(stored);
        load(stored);
        const int t = themes::fromStored(stored);
        const auto& colours = themes::colors(t);
        EXPECT_EQ(control().currentTheme, colours);
        // Tinted as they wake: the theme was applied before them.
        EXPECT_EQ(h.component<engine::Sprite>("btnDifficulty").color, colours[0]);
        EXPECT_EQ(h.component<engine::Sprite>("btnTheme").color, colours[3]);
        EXPECT_EQ(h.component<engine::Sprite>("btnSettings").color, colours[6]);
        EXPECT_EQ(h.component<engine::Label>("lblTitle").color, colours[9]);
        EXPECT_EQ(engine::backdrop(), pictures::kBackdrop);
        const auto sharp =
            pictures::backdrop(t, pictures::kBackdropWidth, pictures::kBackdropHeight, false);
        EXPECT_EQ(engine::findSprite(pictures::kBackdrop)->rgba, sharp.rgba);
        startPlay(false);
        h.frames(2);
        EXPECT_EQ(engine::backdrop(), pictures::kBackdropBlur);
        const auto blurred =
            pictures::backdrop(t, pictures::kBackdropWidth, pictures::kBackdropHeight, true);
        EXPECT_EQ(engine::findSprite(pictures::kBackdropBlur)->rgba, blurred.rgba);
    }
}

TEST_F(ThemedScene, AThemeButtonStoresItsThemeAndTheReloadAppliesIt) {
    load(0);
    h.component<engine::Button>("btnTheme");
    h.object("btnTheme").getComponent<MainButtons>()->OnClick();
    h.frames(1);
    for (int t : {9, 9}) {  // the theme in use may be chosen again: the scene reloads anyway
        auto* b = h.object("btnThemeSelect" + std::to_string(t)).getComponent<BuyButtonControl>();
        ASSERT_NE(b, nullptr);
        // Only the theme in use says so; every other offers itself.
        for (int u = 1; u <= themes::kCount; ++u)
            EXPECT_EQ(h.component<engine::Label>("lblPrice" + std::to_string(u)).text,
                      u == ThemeColorControl::appliedNumber() ? "In use" : "Select")
                << "theme " << u;
        const auto loads = h.engine.sceneLoadCount();
        b->onClick();
        h.frames(2);
        EXPECT_EQ(h.engine.sceneLoadCount(), loads + 1);
        EXPECT_EQ(engine::prefs().getInt("selectedTheme"), t);
        EXPECT_EQ(control().currentTheme, themes::colors(t));
        h.object("btnTheme").getComponent<MainButtons>()->OnClick();
        h.frames(1);
    }
}

}  // namespace
