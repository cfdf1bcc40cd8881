#include "game/scenes/video_screen.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/video_ads.h"
#include "game/menus/main_buttons.h"
#include "game/scenes/ui_kit.h"

namespace video_screen {

using namespace kit;

void build(engine::GameObject& uiRoot) {
    // The desktop's simulated video: said plainly to be one, with its countdown and a skip.
    engine::GameObject& video = dialog("VIDEO", &uiRoot, 900, N_("Simulated video"));
    // Nothing of the screen under it shows through: the player watches this alone.
    if (auto* dim = video.getComponent<engine::Sprite>()) dim->color.w = 0.94f;
    for (auto [text, y] : {std::pair{N_("A stand-in for a real video:"), 215.0f},
                           std::pair{N_("watch the countdown to win."), 165.0f}}) {
        auto& v = label(uiObject("lblVideoNote", &video, {0, y}), text, 38, false, 22);
        v.width = 820;
        v.color = {1, 1, 1, 0.85f};
    }
    engine::GameObject& seconds = uiObject("lblVideoSeconds", &video, {0, 40});
    label(seconds, "15", 150, true, 22);
    dialogButton("btnSkipVideo", video, -240, {560, 120}, {1, 1, 1, 0.85f}, N_("SKIP (NO REWARD)"),
                 44, [](MainButtons&) { engine::Engine::current().videoAds().skip(); });
    auto& watcher = engine::createObject("VideoWatcher").addComponent<SimulatedVideoScreen>();
    watcher.screen = video.handle();
    watcher.seconds = seconds.handle();
    raise(video, 30);  // over every screen that can ask for a video
    video.setActive(false);
}

}  // namespace video_screen

void SimulatedVideoScreen::lateUpdate() {
    engine::VideoAds& ads = engine::Engine::current().videoAds();
    engine::GameObject* screenObject = screen.get();
    if (!screenObject) return;
    engine::GameObject& o = *screenObject;
    // Only the simulated service has seconds to show; a scripted one answers at once.
    const bool shown = ads.showing() && ads.secondsLeft() > 0.0;
    if (o.activeSelf() != shown) o.setActive(shown);
    if (!shown) return;
    if (engine::GameObject* l = seconds.get())
        if (auto* label = l->getComponent<engine::Label>())
            label->text = std::to_string(static_cast<int>(std::ceil(ads.secondsLeft())));
}
