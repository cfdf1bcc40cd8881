#include "app/state_dump.h"

#include <algorithm>
#include <cmath>

#include "app/json.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/core/camera_link.h"
#include "game/core/names.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/main_singleton.h"
#include "game/meta/powerups.h"
#include "game/pieces/game_cube.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/rules/match_control.h"

namespace {

// Screens are the UI objects named in capitals ("MAINMENU").
bool isScreenName(const std::string& n) {
    return !n.empty() &&
           std::none_of(n.begin(), n.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::string dumpState() {
    engine::Engine& e = engine::Engine::current();
    engine::GameObject* script = e.find(names::kScript);
    auto* builder = script ? script->getComponent<MainCubeCreate>() : nullptr;
    auto* control = script ? script->getComponent<MainControl>() : nullptr;
    auto* match = script ? script->getComponent<MatchControl>() : nullptr;
    auto& prefs = engine::prefs();

    Json j;
    j.beginObject();
    j.key("frame").value(static_cast<long long>(engine::time().frameCount));
    j.key("time").value(engine::time().time);
    j.key("scene").value(e.activeSceneName());

    j.key("screens").beginObject();
    for (engine::GameObject* root : e.roots()) {
        if (root->layer != engine::kUiLayer) continue;
        if (isScreenName(root->name)) j.key(root->name).value(engine::shownOnScreen(*root));
        for (engine::GameObject* s : root->children())
            if (isScreenName(s->name)) j.key(s->name).value(engine::shownOnScreen(*s));
    }
    j.endObject();

    j.key("mode").value(MainSingleton::colorGameMode ? "colour" : "normal");
    j.key("size").value(static_cast<int>(MainCubeCreate::expandSize));
    j.key("boardBuilt").value(static_cast<bool>(MainCubeCreate::gameStarted));
    j.key("gameover").value(match ? match->gameover : false);
    j.key("score").value(match ? static_cast<double>(match->score) : 0.0);
    j.key("scoreRubic").value(match ? static_cast<double>(match->scoreRubic) : 0.0);
    std::string lbl;
    if (match)
        if (engine::GameObject* l = match->lblScore.get())
            if (auto* label = l->getComponent<engine::Label>()) lbl = label->text;
    j.key("lblScore").value(lbl);

    // One entry per cell index, from the cell (or 0 where a growing board has none yet).
    auto perCell = [&](const char* key, auto&& of) {
        j.key(key).beginArray();
        if (builder)
            for (auto& h : *builder->allCubes) {
                auto* mc = h ? h->getComponent<MainCube>() : nullptr;
                j.value(mc ? of(*h, *mc) : 0);
            }
        j.endArray();
    };
    perCell("cells", [](engine::GameObject&, MainCube& mc) { return mc.isOcuupied ? 1 : 0; });
    perCell("locked", [](engine::GameObject&, MainCube& mc) { return mc.locked ? 1 : 0; });
    perCell("colors", [](engine::GameObject& cell, MainCube&) {
        auto* gc = cell.childCount() > 0 ? cell.child(0)->getComponent<GameCube>() : nullptr;
        return gc ? gc->colorNumber : 0;
    });

    j.key("slots").beginArray();
    for (const char* n : {names::kSlot1, names::kSlot2, names::kSlot3}) {
        engine::GameObject* o = e.findIncludingInactive(n);
        auto* sb = o ? o->getComponent<SwipeButton>() : nullptr;
        j.beginObject();
        j.key("shape").value(sb ? sb->currentSelected() : -1);
        j.key("pattern").value(sb ? sb->shapeOfCurrent : std::string());
        j.key("colorId").value(sb ? sb->randomColorId : 0);
        j.key("used").value(sb ? sb->didUsed : false);
        j.endObject();
    }
    j.endArray();

    const glm::vec3 holder = camera_link::holderAngles();
    j.key("camera").beginObject();
    j.key("pitch").value(static_cast<double>(holder.x));
    j.key("yaw").value(static_cast<double>(holder.y));
    j.endObject();
    j.key("face").value(MainControl::OrientationFor(holder.x, holder.y).face);
    j.key("inHand").value(control && control->pieceInHand() != nullptr);

    j.key("powerups").beginObject();
    j.key("hammerUse").value(prefs.getInt("hammerUse"));
    j.key("changeUse").value(prefs.getInt("changeUse"));
    j.key("doubleUse").value(prefs.getInt("doubleUse"));
    j.key("scoreDoubler").value(static_cast<int>(Powerups::scoreDoubler));
    j.key("doublePointCounter").value(static_cast<int>(Powerups::doublePointCounter));
    j.endObject();

    j.key("events").beginArray();
    for (const auto& ev : AnalyticsEventControl::consumed.get()) j.value(ev);
    AnalyticsEventControl::consumed->clear();
    j.endArray();

    j.key("log").beginArray();
    for (const auto& line : engine::takeLogLines()) j.value(line);
    j.endArray();

    j.key("prefs").beginObject();
    for (const auto& [k, v] : prefs.all()) {
        j.key(k);
        if (const int* i = std::get_if<int>(&v))
            j.value(*i);
        else if (const float* f = std::get_if<float>(&v))
            j.value(static_cast<double>(*f));
        else
            j.value(std::get<std::string>(v));
    }
    j.endObject();
    j.endObject();
    return j.str();
}
