#include "game/scenes/splash_scene.h"

#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/ui.h"
#include "game/content/pictures.h"
#include "game/content/sounds.h"
#include "game/content/themes.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/menus/splash_control.h"
#include "game/menus/theme_color_control.h"
#include "game/scenes/turning_cube.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

namespace {
// Hands the menu's pictures to the sprite library as they are drawn, so the renderer uploads and
// frees each one during the splash; from the fourth frame, as the first ones set up the splash.
class PicturesArriving : public engine::Behaviour<PicturesArriving> {
  public:
    void update() override {
        if (++frames_ >= 4) pictures::arrive();
    }

  private:
    int frames_ = 0;
};
}  // namespace

void buildSplashScene() {
    engine::GameObject& cam = engine::createObject("SplashCamera");
    cam.tag = tags::kMainCamera;
    cam.addComponent<engine::Camera>().backgroundColor = {
        static_cast<float>((kSplashColor >> 16) & 255) / 255.0f,
        static_cast<float>((kSplashColor >> 8) & 255) / 255.0f,
        static_cast<float>(kSplashColor & 255) / 255.0f, 1.0f};
    cam.transform().setPosition({0, 0, -10});
    const std::vector<glm::vec4>& theme = themes::colors(1);
    engine::GameObject& root = uiObject("SPLASH", nullptr, {0, 0});
    engine::GameObject& title = uiObject("lblSplash", &root, {0, -120});
    auto& l = title.addComponent<engine::Label>();
    l.text = "Zentrel";
    l.fontSize = 160;
    l.bold = true;
    l.width = 1000;
    l.height = 200;
    l.color = theme[9];
    engine::GameObject& tagline = uiObject("lblSplashTagline", &root, {0, -260});
    label(tagline, N_("a 3D block puzzle"), 48, false, 0).color = theme[4];
    // The mark: a small cube of the theme's colours, turning above the name.
    engine::GameObject& mark = addTurningCube(
        {"SplashMark", "SplashMarkSpin", "SplashMarkPart", {0, 1.1f, 0}, 1.0f, 0.42f, 0.92f, 60.0f},
        theme);
    mark.setActive(false);
    auto& splash = root.addComponent<SplashControl>();
    splash.mark = mark.handle();
    splash.backdropSprite = kSplashBackdrop;
    settings::applyStored();
    // The menu's pictures and sounds take longer to make than a frame; the splash has time.
    pictures::prepare(themes::colors(1), ThemeColorControl::appliedNumber());
    root.addComponent<PicturesArriving>();
    sounds::prepare();
}
