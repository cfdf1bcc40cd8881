#include "game/scenes/leaderboard_menu.h"

#include <string>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "game/core/profile_store.h"
#include "game/menus/theme_color_control.h"
#include "game/model/daily.h"
#include "game/reports/game_center_control.h"
#include "game/reports/online_scores.h"
#include "game/rewards/main_singleton.h"
#include "game/scenes/ui_kit.h"

namespace leaderboard_menu {

namespace {
using namespace kit;

// The board shown: a mode's best games, or the player's own daily days.
enum class Board { Normal, Colour, Daily };
Board g_board = Board::Normal;

// The screen it was opened over is hidden while it shows (two cards, two BACK buttons, looked
// like one broken screen) and comes back however it is closed.
class ShowsUnderWhenClosed : public engine::Behaviour<ShowsUnderWhenClosed> {
  public:
    engine::Handle under;
    void onDisable() override {
        // Torn down with the scene, it leaves everything be.
        if (gameObject().activeSelf()) return;
        if (engine::GameObject* u = under.get()) u->setActive(true);
        under = {};
    }
};

void setText(const std::string& name, const std::string& text) {
    if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(name))
        if (auto* l = o->getComponent<engine::Label>()) l->text = text;
}

// The server is set where addresses are typed (a script's pref, the store); here a press says
// whether finished games go to it.
std::string onlineCaption() {
    const std::string address = online::serverAddress();
    if (address.empty()) return engine::i18n::tr(N_("ONLINE: OFF"));
    const int consent = game::profile().getInt(model::ProfileKey::LeaderboardConsent);
    return consent == 2 ? engine::i18n::tr(N_("ONLINE: NOT SENT"))
                        : engine::i18n::format(engine::i18n::tr(N_("ONLINE: %s")), address);
}

void fill() {
    std::vector<std::pair<int64_t, std::string>> rows;  // score, day
    if (g_board == Board::Daily) {
        // Best first, as any board: the newest day is on the game-over card already.
        const auto days = model::DailyHistory::parse(
                              game::profile().getString(model::ProfileKey::DailyPuzzleHistory))
                              .bestFirst();
        for (const model::DailyResult& r : days) rows.emplace_back(r.score, model::dayText(r.day));
    } else {
        const model::Leaderboard b = GameCenterControl::load(g_board == Board::Colour);
        for (const auto& e : b.entries()) rows.emplace_back(e.score, e.date);
    }
    for (size_t i = 0; i < model::Leaderboard::kKept; ++i) {
        const std::string n = std::to_string(i + 1);
        const bool has = i < rows.size();
        setText("lblRankScore" + n, has ? n + ".  " + std::to_string(rows[i].first) : "");
        setText("lblRankDate" + n, has ? rows[i].second : "");
    }
    setText("lblLeaderboardEmpty", !rows.empty()             ? ""
                                   : g_board == Board::Daily ? N_("No daily puzzle scored yet")
                                                             : N_("No finished game yet"));
    setText("lblbtnLeaderboardMode", g_board == Board::Daily    ? N_("DAILY")
                                     : g_board == Board::Colour ? N_("RUBIC")
                                                                : N_("NORMAL"));
    setText("lblbtnLeaderboardOnline", onlineCaption());
}

engine::GameObject& build(engine::GameObject& root) {
    const std::vector<glm::vec4>& theme = ThemeColorControl::applied();
    engine::GameObject& d = dialog("LEADERBOARD", &root, 1500, N_("Best scores"));
    bind(menuButton("btnLeaderboardMode", &d, {0, 500}, {420, 110}, theme[0], N_("NORMAL"), 50, 25),
         [](MainButtons&) {
             g_board = g_board == Board::Normal   ? Board::Colour
                       : g_board == Board::Colour ? Board::Daily
                                                  : Board::Normal;
             fill();
         });
    for (size_t i = 0; i < model::Leaderboard::kKept; ++i) {
        const std::string n = std::to_string(i + 1);
        const float y = 380 - 76 * float(i);
        auto& s = label(uiObject("lblRankScore" + n, &d, {-120, y}), "", 48, true, 22);
        s.width = 420;
        auto& t = label(uiObject("lblRankDate" + n, &d, {230, y}), "", 40, false, 22);
        t.width = 300;
        t.color = {1, 1, 1, 0.75f};
    }
    label(uiObject("lblLeaderboardEmpty", &d, {0, 100}), "", 44, false, 22);
    bind(menuButton("btnLeaderboardOnline", &d, {0, -420}, {760, 100}, {1, 1, 1, 0.85f},
                    onlineCaption(), 40, 25),  // a button built with no caption has no label
         [](MainButtons&) {
             if (online::serverAddress().empty()) return;
             const int consent = game::profile().getInt(model::ProfileKey::LeaderboardConsent);
             game::setProfile(model::ProfileKey::LeaderboardConsent, consent == 1 ? 2 : 1);
             game::flushStore();
             online::sendWaiting();
             fill();
         });
    bind(menuButton("btnLeaderboardBack", &d, {0, 60 - 750 + 110}, {600, 120}, {1, 1, 1, 0.85f},
                    N_("BACK"), 56, 25),
         [](MainButtons& b) { b.closeDialog(); });
    raise(d, 10);  // over the settings it is opened from
    d.addComponent<ShowsUnderWhenClosed>();
    return d;
}
}  // namespace

void open() {
    engine::GameObject* d = buildOnce("LEADERBOARD", build);
    if (!d) return;
    g_board = MainSingleton::colorGameMode() ? Board::Colour : Board::Normal;
    fill();
    if (engine::GameObject* s = engine::Engine::current().findIncludingInactive("SETTINGS");
        s && s->activeSelf()) {
        d->getComponent<ShowsUnderWhenClosed>()->under = s->handle();
        s->setActive(false);
    }
    d->setActive(true);
}

}  // namespace leaderboard_menu
