/*
 * Turns the state of the running game into one JSON text. dumpState finds the script object and
 * its components, then hands a single Json writer through the section functions, which add their
 * keys to the root object it has opened, so the order of those calls is the order of the keys.
 * Sections whose object or component is absent write defaults or empty arrays, or leave their key
 * out. Producing a dump also changes state: the list of consumed analytics events is emptied once
 * written, so a second dump straight after the first differs from it.
 */
#include "app/state_dump.h"

#include <algorithm>
#include <cmath>

#include "app/json.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/video_ads.h"
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/core/daily_puzzle.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/menus/main_buttons.h"
#include "game/model/daily.h"
#include "game/model/preview.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/play/match_control.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/roll/daily_panel.h"
#include "game/roll/dice_roll_control.h"

namespace {

// Screens are the UI objects named in capitals ("MAINMENU").
bool isScreenName(const std::string& n) {
    // The test for empty is needed because none_of is true for an empty range. Only the letters a
    // to z disqualify a name, so digits, spaces and underscores pass: "MAINMENU" is accepted,
    // "MainMenu" fails at its first small letter.
    return !n.empty() &&
           std::none_of(n.begin(), n.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Log lines and stored strings can quote outside data (a damaged file, a huge value): enough of
// each to tell what it is.
constexpr size_t kOutsideTextCap = 4096;

void dumpScreens(Json& j, engine::Engine& e) {
    j.key("frame").value(static_cast<long long>(engine::time().frameCount));
    j.key("time").value(engine::time().time);
    j.key("scene").value(e.activeSceneName());

    // Two levels are searched, the roots on the UI layer and their direct children; a screen
    // nested deeper gets no key. The layer is tested on the root alone, and a root that fails it
    // takes its children out of the dump too.
    j.key("screens").beginObject();
    for (engine::GameObject* root : e.roots()) {
        if (root->layer != engine::kUiLayer) continue;
        if (isScreenName(root->name)) j.key(root->name).value(engine::shownOnScreen(*root));
        for (engine::GameObject* s : root->children())
            if (isScreenName(s->name)) j.key(s->name).value(engine::shownOnScreen(*s));
    }
    j.endObject();
}

void dumpScore(Json& j, const model::Session& session, MatchControl* match) {
    j.key("mode").value(session.colour() ? "colour" : "normal");
    j.key("size").value(session.size());
    j.key("boardBuilt").value(static_cast<bool>(MainCubeCreate::gameStarted));
    j.key("gameover").value(session.gameover);
    j.key("score").value(static_cast<double>(session.score));
    j.key("scoreRubic").value(static_cast<double>(session.scoreRubic));
    // The text on the label is dumped beside the session's own score, so the two can be compared.
    // It stays empty when the match control, its score object or the Label component is missing,
    // and the key is written all the same.
    std::string lbl;
    if (match)
        if (engine::GameObject* l = match->lblScore.get())
            if (auto* label = l->getComponent<engine::Label>()) lbl = label->text;
    j.key("lblScore").value(lbl);
}

// The model's board, once the game has shown one; "locked" is the cells' own: a cube placed by a
// drop or a restore rather than carried by a growth.
void dumpBoard(Json& j, const model::Session& session, MainCubeCreate* builder, bool shown) {
    // A count of zero while nothing is shown leaves all three arrays empty. It also protects the
    // "locked" lookup, which dereferences builder without a test: shown is true only when builder
    // is not null.
    const int cellCount = shown ? session.board.cellCount() : 0;
    // Calls `of` with each cell index in ascending order, so position k means the same cell in
    // "cells", "locked" and "colors".
    auto perCell = [&](const char* key, auto&& of) {
        j.key(key).beginArray();
        for (int k = 0; k < cellCount; ++k) j.value(of(k));
        j.endArray();
    };
    perCell("cells", [&](int k) { return session.board.occupied(k) ? 1 : 0; });
    perCell("locked", [&](int k) {
        // The list of cubes may be shorter than the model's cell count, and an entry may hold no
        // object; such a cell counts as not locked.
        const auto& cells = *builder->allCubes;
        engine::GameObject* cell =
            static_cast<size_t>(k) < cells.size() ? cells[static_cast<size_t>(k)].get() : nullptr;
        auto* mc = cell ? cell->getComponent<MainCube>() : nullptr;
        return mc && mc->locked ? 1 : 0;
    });
    perCell("colors", [&](int k) { return session.board.colour(k); });
}

void dumpSlots(Json& j, engine::Engine& e) {
    j.key("slots").beginArray();
    // One entry is written per slot even when its object or SwipeButton is missing, with shape -1
    // and empty defaults. Readers can therefore rely on the position in the array to tell the
    // slot.
    for (const char* n : {names::kSlot1, names::kSlot2, names::kSlot3}) {
        engine::GameObject* o = e.findIncludingInactive(n);
        auto* sb = o ? o->getComponent<SwipeButton>() : nullptr;
        j.beginObject();
        j.key("shape").value(sb ? sb->currentSelected() : -1);
        j.key("pattern").value(sb ? sb->shapeOfCurrent() : std::string());
        j.key("colorId").value(sb ? sb->randomColorId() : 0);
        j.key("used").value(sb ? sb->didUsed() : false);
        j.endObject();
    }
    j.endArray();
}

void dumpHand(Json& j, const model::Session& session, MainControl* control) {
    const glm::vec3 holder = camera_link::holderAngles();
    j.key("camera").beginObject();
    j.key("pitch").value(static_cast<double>(holder.x));
    j.key("yaw").value(static_cast<double>(holder.y));
    const glm::vec3 view = camera_link::viewDirection();
    // The 0.0 added to each component turns negative zero into plain zero: -0.00003 scales to
    // -0.3, rounds to -0.0 and would otherwise keep its sign, making equal views differ in the
    // text.
    j.key("view").beginArray();
    // Four places: enough to test the view by, and the same from any compiler's float maths.
    for (int i = 0; i < 3; ++i) j.value(std::round(double(view[i]) * 1e4) / 1e4 + 0.0);
    j.endArray();
    j.endObject();
    // Worked out from the same holder angles as "pitch" and "yaw" above, so the three agree within
    // a dump.
    j.key("face").value(MainControl::OrientationFor(holder.x, holder.y).face);
    j.key("inHand").value(control && control->pieceInHand() != nullptr);
    // What releasing now would do: only while a piece is in hand.
    if (control && control->pieceInHand()) {
        const model::DropPreview& p = control->preview();
        j.key("preview").beginObject();
        j.key("cells").beginArray();
        for (int k : p.cells) j.value(k);
        j.endArray();
        j.key("valid").value(p.valid());
        j.key("refusal").value(model::logLineOf(p.refusal));
        j.key("lines").beginArray();
        for (const model::Line& l : p.lines) {
            j.beginArray();
            // A line is stored as a first cell and a step, and is written out as its cells: start
            // 2 and stride 3 on a board of size 3 give 2, 5, 8.
            for (int i = 0; i < session.size(); ++i) j.value(l.start + i * l.stride);
            j.endArray();
        }
        j.endArray();
        j.endObject();
    }
}

// For each slot, the faces its shape still fits on.
void dumpFitMap(Json& j, const model::Session& session, bool shown) {
    j.key("fitMap").beginArray();
    // Zeroed masks stand in while no board is shown, so the result is still three arrays, each
    // empty.
    const std::array<unsigned, 3> fits = shown ? model::fitMap(session) : std::array<unsigned, 3>{};
    for (unsigned faces : fits) {
        j.beginArray();
        // Bit f - 1 of the mask stands for face f: a mask of 37 (binary 100101) is written as 1,
        // 3, 6.
        for (int f = 1; f <= 6; ++f)
            if (faces & (1u << (f - 1))) j.value(f);
        j.endArray();
    }
    j.endArray();
}

void dumpRewards(Json& j, const model::Session& session) {
    j.key("powerups").beginObject();
    // What the game plays with: a count out of range in the store is used clamped.
    for (const powerups::Kind& k : powerups::kinds())
        j.key(model::keyName(k.countKey)).value(powerups::storedCount(k));
    j.key("scoreDoubler").value(session.powerups.scoreDoubler);
    j.key("doublePointCounter").value(session.powerups.doublePointCounter);
    j.endObject();

    {
        const MainSingleton::Request& r = MainSingleton::openRequest.get();
        const engine::VideoAds& ads = engine::Engine::current().videoAds();
        j.key("video").beginObject();
        j.key("open").value(r.id != 0);
        // An id of 0 means no request is open, and the reward is then empty whatever the request
        // still holds. For an open one the random flag wins over the named reward.
        j.key("reward").value(r.id == 0  ? std::string()
                              : r.random ? std::string("random")
                                         : r.reward);
        j.key("secondsLeft").value(ads.secondsLeft());
        j.endObject();
        j.key("gift").beginObject();
        j.key("shown").value(MainSingleton::giftShown());
        j.key("secondsToNext").value(MainSingleton::secondsToNextGift());
        j.endObject();
    }
}

// What happened since the last dump: analytics events, opened links, the notice, log lines.
void dumpHappenings(Json& j) {
    j.key("events").beginArray();
    for (const auto& ev : AnalyticsEventControl::consumed.get()) j.value(ev);
    // Cleared only after the loop has written the events, so each one appears in a single dump.
    AnalyticsEventControl::consumed->clear();
    j.endArray();

    j.key("urls").beginArray();
    for (const auto& u : MainButtons::requestedUrls.get()) j.cappedValue(u, kOutsideTextCap);
    j.endArray();

    // Only when there is one, so that every run without a notice dumps as before.
    if (const std::string notice = game::playScreenNotice(); !notice.empty())
        j.key("notice").value(notice);

    j.key("log").beginArray();
    for (const auto& line : engine::takeLogLines()) j.cappedValue(line, kOutsideTextCap);
    j.endArray();
}

void dumpDaily(Json& j, engine::GameObject* script) {
    j.key("daily").beginObject();
    j.key("available").value(static_cast<bool>(MainSingleton::canGetDaily));
    j.key("secondsLeft").value(static_cast<long long>(daily::reward().secondsLeft()));
    // Only while a roll is unfinished, so that other runs dump as before.
    if (daily::openRoll()) j.key("open").value(true);
    j.endObject();

    // The daily roll, while its scene is open.
    if (auto* roll = script ? script->getComponent<DiceRollControl>() : nullptr) {
        j.key("roll").beginObject();
        j.key("state").value(DiceRollControl::stateName(roll->state()));
        j.key("confirms").value(static_cast<long long>(DiceRollControl::confirmCount.get()));
        // Written one higher than the roll's own index, so 0 is dumped as 1.
        j.key("current").value(static_cast<long long>(roll->current() + 1));
        j.key("dice").beginArray();
        for (int i = 0; i < DiceRollControl::kDice; ++i) {
            const DiceRollControl::Die& d = roll->die(i);
            j.beginObject();
            j.key("settled").value(d.judge.settled());
            j.key("face").value(static_cast<long long>(d.judge.face()));
            // Rounded to one decimal place: 12.34 becomes 123.4, then 123, then 12.3.
            j.key("tilt").value(std::round(static_cast<double>(d.judge.tiltDeg()) * 10.0) / 10.0);
            j.key("prize").value(d.prize);
            // A negative count is dumped as 0.
            j.key("retosses").value(static_cast<long long>(std::max(0, d.judge.retosses())));
            j.key("nudges").value(static_cast<long long>(d.judge.nudges()));
            j.endObject();
        }
        j.endArray();
        j.endObject();
    }
}

// The daily puzzle, once one was played or is on (other runs dump as before).
void dumpDailyPuzzle(Json& j) {
    const model::Profile& p = game::profile();
    const auto& daily = game::dailyGame();
    const auto& next = game::nextDaily();
    // Any one of three things brings the section in: a daily game in progress, one set up as next,
    // or a stored day from an earlier play.
    if (!daily && !next && !p.stored(model::ProfileKey::DailyPuzzleDay)) return;
    // Read once, so that the seed, tries, best and streak below all refer to the same day.
    const model::Day today = game::today();
    j.key("dailyPuzzle").beginObject();
    j.key("today").value(model::dayText(today));
    j.key("seed").value(static_cast<long long>(model::dailySeed(today)));
    j.key("playing").value(daily.has_value());
    if (daily) {
        // The day the running puzzle belongs to, taken from the game itself and not from today's
        // date.
        j.key("day").value(model::dayText(daily->day));
        j.key("scored").value(daily->scored);
    }
    j.key("scoredTryLeft").value(model::dailyScoredTryLeft(p, today));
    // The stored score belongs to the stored day, so it counts only when that day's text equals
    // today's; a score left from an earlier day is dumped as 0.
    j.key("score").value(p.getString(model::ProfileKey::DailyPuzzleDay) == model::dayText(today)
                             ? p.getInt(model::ProfileKey::DailyPuzzleScore)
                             : 0);
    j.key("best").value(model::dailyBestOf(p, today));
    j.key("streak").value(model::dailyStreak(p, today));
    j.key("line").value(game::dailyResultLine());
    // The player's own board, as BEST SCORES and a serverless game-over card show it.
    if (p.stored(model::ProfileKey::DailyPuzzleHistory)) {
        j.key("days").beginArray();
        for (const model::DailyResult& r :
             model::DailyHistory::parse(p.getString(model::ProfileKey::DailyPuzzleHistory))
                 .bestFirst()) {
            j.beginObject();
            j.key("day").value(model::dayText(r.day));
            j.key("score").value(static_cast<long long>(r.score));
            j.key("lines").value(static_cast<long long>(r.lines));
            j.endObject();
        }
        j.endArray();
    }
    j.endObject();
}

void dumpPrefs(Json& j) {
    j.key("prefs").beginObject();
    // Each value keeps its stored type. The string case comes last without a test, so a further
    // type added to the variant needs its own branch before it, or std::get throws.
    for (const auto& [k, v] : game::storedEntries()) {
        j.cappedKey(k, kOutsideTextCap);
        if (const int* i = std::get_if<int>(&v))
            j.value(*i);
        else if (const float* f = std::get_if<float>(&v))
            j.value(static_cast<double>(*f));
        else
            j.cappedValue(std::get<std::string>(v), kOutsideTextCap);
    }
    j.endObject();
}

}  // namespace

std::string dumpState() {
    engine::Engine& e = engine::Engine::current();
    engine::GameObject* script = e.find(names::kScript);
    auto* builder = script ? script->getComponent<MainCubeCreate>() : nullptr;
    const model::Session& session = game::session();
    // False without a builder and also while its list of cubes is still empty. The board and fit
    // map sections depend on it.
    const bool shown = builder && !builder->allCubes->empty();

    Json j;
    j.beginObject();
    dumpScreens(j, e);
    dumpScore(j, session, script ? script->getComponent<MatchControl>() : nullptr);
    dumpBoard(j, session, builder, shown);
    dumpSlots(j, e);
    dumpHand(j, session, script ? script->getComponent<MainControl>() : nullptr);
    dumpFitMap(j, session, shown);
    dumpRewards(j, session);
    dumpHappenings(j);
    dumpDaily(j, script);
    dumpDailyPuzzle(j);
    dumpPrefs(j);
    j.endObject();
    return j.str();
}
