/*
 * Keeps a panel on the game-over screen in step with the shared online state. build lays out the
 * labels and the yes/no question, then OnlineBoardView compares online::shown() with what it last
 * drew on each update and rewrites the labels on a change. When that state is Off and there is a
 * daily game, the panel lists the player's own days from the profile instead. The buttons only
 * pass on the answer; the view learns what follows from the state. Labels are found by name, so
 * the names in build and in the view must agree.
 */
#include "game/scenes/online_board.h"

#include <string>

#include "engine/i18n.h"
#include "game/core/game_record_keeper.h"
#include "game/core/profile_store.h"
#include "game/model/daily.h"
#include "game/reports/online_scores.h"
#include "game/scenes/ui_kit.h"

namespace online_board {
namespace {
using namespace kit;

constexpr int kRows = 10;

// Searches only the direct children of root and stops at the first with this name, so a label
// nested deeper, such as the one in the question, is out of its reach. An unknown name changes
// nothing.
void setText(engine::GameObject& root, const std::string& name, const std::string& text) {
    for (engine::GameObject* c : root.children()) {
        if (c->name == name) {
            if (auto* l = c->getComponent<engine::Label>()) l->text = text;
            return;
        }
    }
}

namespace i18n = engine::i18n;

// A set day wins over the mode, so a daily game is named by its date whatever its mode.
std::string board(const online::Shown& s) {
    return s.day ? model::dayText(*s.day)
                 : engine::i18n::tr(s.mode == model::Mode::Colour ? N_("Rubic") : N_("all time"));
}

// Redraws the panel whenever what it shows changed; the panel itself is this object.
class OnlineBoardView : public engine::Behaviour<OnlineBoardView> {
  public:
    engine::Handle panel, question;

    void update() override {
        const online::Shown& s = online::shown();
        // No server to rank a daily game (or no leave to send it): the player's own days instead.
        const auto& daily = game::dailyGame();
        const bool own = s.state == online::Shown::Off && daily.has_value();
        const std::string& days = game::profile().getString(model::ProfileKey::DailyPuzzleHistory);
        // The history string counts only while the player's own days are drawn; at other times a
        // change in it must not cause a redraw.
        if (s.version == drawn_ && own == drawnOwn_ && (!own || days == drawnDays_)) return;
        drawn_ = s.version;
        drawnOwn_ = own;
        drawnDays_ = own ? days : std::string();
        engine::GameObject* p = panel.get();
        engine::GameObject* q = question.get();
        if (!p || !q) return;
        if (own) {
            drawOwnDays(*p, *daily);
            p->setActive(true);
            q->setActive(false);
            return;
        }
        p->setActive(s.state != online::Shown::Off);
        q->setActive(s.state == online::Shown::Asking);
        std::string head;
        switch (s.state) {
            case online::Shown::Off:
                // The panel was switched off just above, so its old texts can stay.
                return;
            case online::Shown::Asking:
                // Three short lines: a label does not wrap.
                setText(*p, "lblOnlineHead", N_("Send your scores to"));
                setText(*p, "lblOnlineBoard", online::serverAddress());
                setText(*p, "lblOnlineRow1",
                        i18n::format(i18n::tr(N_("as \"%s\"?")), online::playerName()));
                // Row 1 holds the question, so clearing starts at row 2. Rows left over from an
                // earlier drawing would otherwise show behind the buttons, which cover the height
                // of rows 2 to 4.
                for (int i = 1; i < kRows; ++i)
                    setText(*p, "lblOnlineRow" + std::to_string(i + 1), "");
                return;
            case online::Shown::Sending:
                head = N_("Sending your game...");
                break;
            case online::Shown::Ranked:
                // Two format calls fill two places: the inner one puts in the rank, the outer one
                // the board's name. Rank 7 on the all-time board reads "#7 of all time" in the
                // untranslated text.
                head = s.day ? i18n::format(i18n::tr(N_("#%s today")), std::to_string(s.rank))
                             : i18n::format(
                                   i18n::format(i18n::tr(N_("#%s of %s")), std::to_string(s.rank)),
                                   board(s));
                break;
            case online::Shown::Waiting:
                head = N_("No answer: your score goes later");
                break;
            case online::Shown::Refused:
                head = N_("Not ranked:");
                break;
        }
        setText(*p, "lblOnlineHead", head);
        const bool rows = s.state == online::Shown::Ranked;
        // This line has two uses: the reason when a score is refused, or the heading of the list.
        // With an empty list the heading is left out as well.
        setText(*p, "lblOnlineBoard",
                s.state == online::Shown::Refused ? s.note
                : rows && !s.top.empty() ? i18n::format(i18n::tr(N_("TOP 10 - %s")), board(s))
                                         : "");
        // All ten rows are written every time, so a shorter list wipes a longer one: three entries
        // fill rows 1 to 3 and blank rows 4 to 10.
        for (int i = 0; i < kRows; ++i) {
            const bool has = rows && size_t(i) < s.top.size();
            // Prints the rank stored in the entry, not the row number, so the two may differ.
            setText(*p, "lblOnlineRow" + std::to_string(i + 1),
                    has ? std::to_string(s.top[size_t(i)].rank) + ".  " + s.top[size_t(i)].name +
                              "   " + std::to_string(s.top[size_t(i)].score)
                        : "");
        }
    }

  private:
    // Starts at -1 so that the first update draws for any other version number.
    int drawn_ = -1;
    bool drawnOwn_ = false;
    std::string drawnDays_;

    // Reads the history from drawnDays_, so update must store the current string there before
    // calling this.
    void drawOwnDays(engine::GameObject& p, const game::DailyGame& daily) {
        const std::vector<model::DailyResult> best =
            model::DailyHistory::parse(drawnDays_).bestFirst();
        std::string head = daily.scored ? N_("Your days") : N_("Practice: not one of your days");
        // Finds this game's day in the list sorted best first. With five days and this one third,
        // the head reads "#3 of your 5 days"; a single day gets its own wording. An unscored game
        // skips the loop and keeps the practice text, and a day not in the list keeps "Your days".
        for (size_t i = 0; daily.scored && i < best.size(); ++i)
            if (best[i].day == daily.day)
                head = best.size() == 1
                           ? N_("Your first day")
                           : i18n::format(i18n::plural("#%s of your %d day", "#%s of your %d days",
                                                       static_cast<long long>(best.size())),
                                          std::to_string(i + 1));
        setText(p, "lblOnlineHead", head);
        setText(p, "lblOnlineBoard", best.empty() ? "" : N_("YOUR BEST DAYS"));
        for (int i = 0; i < kRows; ++i) {
            std::string row;
            // Only the ten best days get a row. A day in eleventh place is still counted in the
            // head but is not listed.
            if (size_t(i) < best.size()) {
                const model::DailyResult& r = best[size_t(i)];
                row = std::to_string(i + 1) + ".  " + model::dayText(r.day) + "   " +
                      std::to_string(r.score) +
                      (r.day == daily.day ? "  - " + i18n::tr(N_("today")) : "");
            }
            setText(p, "lblOnlineRow" + std::to_string(i + 1), row);
        }
    }
};

}  // namespace

void build(engine::GameObject& over) {
    // Over the middle of the screen, where the board that ended the game lies.
    engine::GameObject& p = uiObject("GAMEOVER_online", &over, {0, -20});
    sprite(p, "panel", 900, 860, 23);
    auto& head = label(uiObject("lblOnlineHead", &p, {0, 360}), "", 44, true, 24);
    head.width = 840;
    label(uiObject("lblOnlineBoard", &p, {0, 285}), "", 38, false, 24).width = 840;
    // Row 1 sits at y 220 and each next one 60 lower, which puts row 10 at 220 - 540 = -320. The
    // number in the name starts at 1, as the view expects.
    for (int i = 0; i < kRows; ++i)
        label(uiObject("lblOnlineRow" + std::to_string(i + 1), &p, {0, 220 - 60 * float(i)}), "",
              40, false, 24)
            .width = 840;
    // A child of the panel, so it can be seen only while the panel is shown too.
    engine::GameObject& q = uiObject("GAMEOVER_online_question", &p, {0, 0});
    bind(menuButton("btnOnlineYes", &q, {-200, 100}, {340, 130}, {0.55f, 0.85f, 0.6f, 1}, N_("YES"),
                    56, 25),
         [](MainButtons&) { online::answer(true); });
    bind(menuButton("btnOnlineNo", &q, {200, 100}, {340, 130}, {1, 1, 1, 0.85f}, N_("NO"), 56, 25),
         [](MainButtons&) { online::answer(false); });
    auto& why = label(uiObject("lblOnlineWhy", &q, {0, -80}), "", 34, false, 24);
    why.width = 840;
    why.text =
        N_("Your score, your name and the game's moves are sent; each score is proved by "
           "playing the game again. Asked once.");
    // Sits on the screen and not on the panel, so that hiding the panel does not switch off the
    // object that has to show it again.
    auto& view = over.addComponent<OnlineBoardView>();
    view.panel = p.handle();
    view.question = q.handle();
    q.setActive(false);
    p.setActive(false);
    online::sendWaiting();  // what waited since the last run goes now
}

}  // namespace online_board
