/*
 * Keeps a replayable record of the game in play. beginRecord opens it with the seed, mode, day,
 * size and holdings, moves and lines are added as they happen, and finishRecord stamps the end and
 * passes it to the sink. beginRecord has to come first for each game: it clears the finished flag,
 * takes the pending daily and reseeds the deal stream. storeRecord writes the unfinished record
 * under a key picked by mode, and beginRecord reads the same key when the game is resumed.
 */
#include "game/core/game_record_keeper.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/class_wide.h"
#include "engine/log.h"
#include "engine/random.h"

namespace game {

namespace {

struct Keeper {
    model::DealStream deal;
    std::optional<uint64_t> nextSeed;
    std::optional<DailyGame> nextDaily;
    std::optional<DailyGame> daily;
    std::string dailyLine;
    std::optional<model::GameRecord> record;
    bool finished = false;
};

engine::ClassWide<Keeper>& keeper() {
    static engine::ClassWide<Keeper> k{Keeper{}};
    return k;
}

// The sink outlives scenes and resets: the app sets it once.
RecordSink& sink() {
    static RecordSink s;
    return s;
}

const char* recordKey(model::Mode mode) {
    return mode == model::Mode::Colour ? "savedRecordColor" : "savedRecord";
}

// The high draw is shifted past the 27 bits of the low one, so high 1 and low 5 give 134217733.
// Separate statements fix the order of the two draws.
uint64_t drawSeed() {
    const auto high = static_cast<uint64_t>(engine::random().range(0, 1 << 26));
    const auto low = static_cast<uint64_t>(engine::random().range(0, 1 << 27));
    return high << 27 | low;
}

}  // namespace

model::DealStream& deal() {
    return keeper()->deal;
}

// Bits outside kMaxSeed are masked away, not clamped, so a larger seed turns into a different,
// smaller one.
void setNextGameSeed(uint64_t seed) {
    keeper()->nextSeed = seed & model::kMaxSeed;
}

void setNextDaily(std::optional<DailyGame> daily) {
    keeper()->nextDaily = daily;
}

const std::optional<DailyGame>& nextDaily() {
    return keeper()->nextDaily;
}

const std::optional<DailyGame>& dailyGame() {
    return keeper()->daily;
}

void forgetDailyGame() {
    keeper()->daily.reset();
    keeper()->dailyLine.clear();
}

std::string& dailyResultLine() {
    return keeper()->dailyLine;
}

void beginRecord(model::Session& s, bool resumed, bool offersRestored, model::Owned owned,
                 model::KeyValues& keys) {
    Keeper& k = keeper().get();
    k.finished = false;
    // Taking the pending daily empties it, so the game after this one is an ordinary one again.
    k.daily = std::exchange(k.nextDaily, std::nullopt);
    k.dailyLine.clear();
    const std::optional<model::Day> day =
        k.daily ? std::optional<model::Day>(k.daily->day) : std::nullopt;
    // A daily ignores the resumed flag: it is dealt anew from its day's seed and leaves the saved
    // record line unread.
    if (resumed && !k.daily) {
        const std::string line = keys.kind(recordKey(s.mode)) == model::KeyValues::Kind::String
                                     ? keys.getString(recordKey(s.mode))
                                     : std::string();
        std::optional<model::GameRecord> r = model::recordFromLine(line);
        std::optional<model::Resumed> back;
        if (r && offersRestored) back = model::resumeOf(*r, s);
        if (back) {
            k.deal = back->deal;
            r->lines = back->lines;
            k.record = std::move(r);
            return;
        }
        // A game saved before records were kept, or one they no longer lead to.
        if (!line.empty())
            engine::log("GAME RECORD NOT RESUMED: it does not lead to the saved game");
        // With no record, recordMove and recordLines do nothing for this game. The stream still
        // gets a new seed for later offers, and offers that were restored are not dealt over.
        k.record.reset();
        k.deal.reseed(drawSeed());
        if (!offersRestored) model::dealAll(s, k.deal);
        return;
    }
    // The day's seed comes first, then the one set by hand, then a drawn one. A daily or resumed
    // game leaves the set seed waiting for the next ordinary new game.
    const uint64_t seed = day          ? model::dailySeed(*day)
                          : k.nextSeed ? *std::exchange(k.nextSeed, std::nullopt)
                                       : drawSeed();
    // The stream must be reseeded before dealing, or the first offers would not follow from the
    // seed in the record.
    k.deal.reseed(seed);
    model::dealAll(s, k.deal);
    model::GameRecord r;
    r.seed = seed;
    r.mode = s.mode;
    r.day = day;
    r.size = s.size();
    r.owned = owned;
    k.record = std::move(r);
}

const std::optional<model::GameRecord>& gameRecord() {
    return keeper()->record;
}

void recordMove(model::Move m) {
    Keeper& k = keeper().get();
    if (!k.record || k.finished) return;
    // A power-up won during the game (a video) counts as held from the start: what a record
    // proves is the board's play, and its use needs one owned.
    auto uses = [&](model::MoveKind kind) {
        return static_cast<int>(
            std::count_if(k.record->moves.begin(), k.record->moves.end(),
                          [&](const model::Move& x) { return x.kind == kind; }));
    };
    model::Owned& o = k.record->owned;
    // The count is taken before this move is added, hence the plus one: with one hammer owned and
    // one already used, a second use raises the holding to 2.
    if (m.kind == model::MoveKind::Hammer) o.hammer = std::max(o.hammer, uses(m.kind) + 1);
    if (m.kind == model::MoveKind::Change) o.change = std::max(o.change, uses(m.kind) + 1);
    if (m.kind == model::MoveKind::Double) o.doubles = std::max(o.doubles, uses(m.kind) + 1);
    k.record->moves.push_back(std::move(m));
}

void recordLines(int n) {
    Keeper& k = keeper().get();
    if (k.record && !k.finished) k.record->lines += n;
}

// Without a live record of this mode, a line already stored is blanked so that it does not stay
// beside a newer saved game; a missing key is not created.
void storeRecord(model::Mode mode, model::KeyValues& keys) {
    const Keeper& k = keeper().get();
    if (k.record && k.record->mode == mode && !k.finished)
        keys.setString(recordKey(mode), model::recordToLine(*k.record));
    else if (keys.kind(recordKey(mode)) != model::KeyValues::Kind::Missing)
        keys.setString(recordKey(mode), "");
}

void finishRecord(model::GameEnd end, float score) {
    Keeper& k = keeper().get();
    if (!k.record || k.finished) return;
    // Set before the sink runs, so a second call, or a move recorded from inside the sink, changes
    // nothing.
    k.finished = true;
    k.record->end = end;
    // The fraction is cut off: 12.9 is recorded as 12.
    k.record->score = static_cast<int>(score);
    if (sink()) sink()(*k.record);
}

void setRecordSink(RecordSink s) {
    sink() = std::move(s);
}

}  // namespace game
