/*
 * Turns a day into a seed, a seed into a stream of offers, and a list of moves into a game that
 * can be played again and checked. Both replay and resumeOf build their start with startOf and
 * pass the moves to playMove, which changes the session, the deal stream and the owned counts
 * together. Where the stream stands depends on each deal before it, so moves have to be played in
 * order from the first. The one-line text form carries the start and the moves only; score, lines
 * and end are left out of it.
 */
#include "game/model/game_record.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "game/model/rules.h"
#include "game/model/sha256.h"
#include "game/model/shapes.h"

namespace model {

// ---------------------------------------------------------------- days

namespace {
bool leap(int y) {
    // A century is a leap year only when 400 divides it: 2000 is one, 2100 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int daysIn(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it has to be 1..12 before this is called.
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}
}  // namespace

std::optional<Day> parseDay(std::string_view t) {
    // Length and dashes come first, so the fixed offsets read below all lie inside the text.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    auto digits = [&](size_t from, size_t n, int& out) {
        out = 0;
        for (size_t i = from; i < from + n; ++i) {
            // Digits alone pass, so a sign or a space, as in "+970-01-01", is refused.
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    Day d;
    if (!digits(0, 4, d.year) || !digits(5, 2, d.month) || !digits(8, 2, d.day))
        return std::nullopt;
    // The month's range is tested before daysIn uses it as an index. 2027-02-29 fails here, as 29
    // is above 28.
    if (d.year < 1970 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > daysIn(d.year, d.month))
        return std::nullopt;
    return d;
}

std::string dayText(const Day& d) {
    char b[16];
    // Padding with zeros gives the form parseDay reads back. dailySeed hashes this text, so
    // another format would change the seed of every day.
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

// The civil calendar from a day count and back (Howard Hinnant's algorithms).
Day dayOf(int64_t unixSeconds) {
    // Division in C++ rounds toward zero, so times before 1970 are moved down first: second -1
    // gives -86400 / 86400 = -1, the day before the epoch. Adding 719468 counts from 0000-03-01;
    // with years starting in March, a leap day falls at the very end of its year.
    int64_t z = (unixSeconds >= 0 ? unixSeconds : unixSeconds - 86399) / 86400 + 719468;
    // An era is 400 years, always 146097 days, and is rounded down in the same way for negative
    // counts.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days are taken out before dividing by 365, which leaves a year of 0..399 within the
    // era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them in a row from there have 153 days. Day 31 of
    // such a year gives (155 + 2) / 153 = 1, April, and then 31 - 155 / 5 + 1 = 1, the first of
    // April.
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const int64_t y = yoe + era * 400 + (m <= 2);
    return {static_cast<int>(y), m, d};
}

int64_t daysSinceEpoch(const Day& d) {
    // The same March-based count run the other way. For 1970-01-01 the year is 1969, era 4 and
    // year 369 of it, day 306 of that year: 584388 + 135080 - 719468 = 0.
    const int64_t y = d.year - (d.month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (d.month > 2 ? d.month - 3 : d.month + 9) + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

uint64_t dailySeed(const Day& d) {
    const Digest h = sha256("zentrel-daily-" + dayText(d));
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | h[static_cast<size_t>(i)];
    // Dropping 11 of 64 bits leaves 53, so the result cannot exceed kMaxSeed.
    return v >> 11;
}

// ---------------------------------------------------------------- the deal

void DealStream::reseed(uint64_t seed) {
    seed_ = seed;
    // The count restarts with the generator, since seed and count together name a place in the
    // stream.
    drawn_ = 0;
    gen_.seed(seed);
}

uint64_t DealStream::next() {
    // Draws made inside range pass through here too, so numbers it rejects are counted as well.
    ++drawn_;
    return gen_.next();
}

void DealStream::skip(uint64_t count) {
    // Drawing one at a time moves the generator and drawn_ together; the cost grows with count.
    for (uint64_t i = 0; i < count; ++i) next();
}

int DealStream::range(int a, int b) {
    return common::uniformRange(a, b, [this] { return next(); });
}

Offer dealOffer(DealStream& deal, int n) {
    const auto pool = shapes::poolFor(n);
    Offer o;
    // The draw is an index into the pool, so the pool's order is part of what a seed means:
    // reordering it would deal other shapes from old seeds. An empty pool gives -1 and draws
    // nothing here.
    o.shape =
        pool.empty() ? -1 : pool[static_cast<size_t>(deal.range(0, static_cast<int>(pool.size())))];
    // Drawn in both modes and after the shape; leaving it out or swapping the two would shift
    // every later deal.
    o.colorId = deal.range(1, 7);
    return o;
}

void dealAll(Session& s, DealStream& deal) {
    for (Offer& o : s.offers) o = dealOffer(deal, s.size());
}

// ---------------------------------------------------------------- names

const char* endName(GameEnd e) {
    return e == GameEnd::Over ? "over" : "quit";
}
std::optional<GameEnd> endNamed(std::string_view name) {
    if (name == "over") return GameEnd::Over;
    if (name == "quit") return GameEnd::Quit;
    return std::nullopt;
}

namespace {
// Indexed by the value of MoveKind, so the order here has to follow the enum, and the loop in
// moveNamed has to cover the same four.
constexpr const char* kMoveNames[] = {"drop", "hammer", "change", "double"};
}
const char* moveName(MoveKind k) {
    return kMoveNames[static_cast<int>(k)];
}
std::optional<MoveKind> moveNamed(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (name == kMoveNames[i]) return static_cast<MoveKind>(i);
    return std::nullopt;
}

// ---------------------------------------------------------------- JSON

std::string recordToJson(const GameRecord& r) {
    // The strings written are fixed names and dates, so none of them needs escaping.
    std::string o = "{\"format\":" + std::to_string(GameRecord::kFormat);
    o += ",\"seed\":" + std::to_string(r.seed);
    o += std::string(",\"mode\":\"") + (r.mode == Mode::Colour ? "colour" : "normal") + "\"";
    o += ",\"day\":" + (r.day ? "\"" + dayText(*r.day) + "\"" : std::string("null"));
    o += ",\"size\":" + std::to_string(r.size);
    o += ",\"owned\":{\"hammer\":" + std::to_string(r.owned.hammer) +
         ",\"change\":" + std::to_string(r.owned.change) +
         ",\"double\":" + std::to_string(r.owned.doubles) + "}";
    o += ",\"moves\":[";
    for (size_t i = 0; i < r.moves.size(); ++i) {
        const Move& m = r.moves[i];
        if (i) o += ',';
        o += std::string("{\"move\":\"") + moveName(m.kind) + "\"";
        if (m.kind == MoveKind::Drop) {
            o += ",\"slot\":" + std::to_string(m.slot) + ",\"cells\":[";
            for (size_t c = 0; c < m.cells.size(); ++c)
                o += (c ? "," : "") + std::to_string(m.cells[c]);
            o += ']';
        } else if (m.kind == MoveKind::Hammer) {
            o += ",\"cell\":" + std::to_string(m.cells.empty() ? -1 : m.cells.front());
        }
        o += '}';
    }
    o += "],\"score\":" + std::to_string(r.score) + ",\"lines\":" + std::to_string(r.lines);
    o += std::string(",\"end\":\"") + endName(r.end) + "\"}";
    return o;
}

std::string recordToLine(const GameRecord& r) {
    // Eight fields parted by spaces, then one word a move. A normal game at size 3 with one change
    // owned may read "1 99 normal - 3 0 1 0 d0:4,5 c". The dash holds the day's place, because the
    // reader takes fields by position.
    std::string o = std::to_string(GameRecord::kFormat) + " " + std::to_string(r.seed) +
                    (r.mode == Mode::Colour ? " colour " : " normal ") +
                    (r.day ? dayText(*r.day) : "-") + " " + std::to_string(r.size) + " " +
                    std::to_string(r.owned.hammer) + " " + std::to_string(r.owned.change) + " " +
                    std::to_string(r.owned.doubles);
    for (const Move& m : r.moves) {
        switch (m.kind) {
            case MoveKind::Drop:
                o += " d" + std::to_string(m.slot) + ":";
                for (size_t i = 0; i < m.cells.size(); ++i)
                    o += (i ? "," : "") + std::to_string(m.cells[i]);
                break;
            case MoveKind::Hammer:
                // A hammer move without a cell is written "h-1", which recordFromLine refuses
                // because of the sign.
                o += " h" + std::to_string(m.cells.empty() ? -1 : m.cells.front());
                break;
            case MoveKind::Change:
                o += " c";
                break;
            case MoveKind::Double:
                o += " b";
                break;
        }
    }
    return o;
}

std::optional<GameRecord> recordFromLine(std::string_view line) {
    // Only the form is checked here; whether the moves are legal shows when they are played.
    // Score, lines and end keep their defaults in the result.
    std::istringstream in{std::string(line)};
    int format = 0;
    std::string mode, day;
    GameRecord r;
    if (!(in >> format >> r.seed >> mode >> day >> r.size >> r.owned.hammer >> r.owned.change >>
          r.owned.doubles) ||
        format != GameRecord::kFormat || r.seed > kMaxSeed || !validSize(r.size))
        return std::nullopt;
    if (mode != "normal" && mode != "colour") return std::nullopt;
    r.mode = mode == "colour" ? Mode::Colour : Mode::Normal;
    if (day != "-") {
        r.day = parseDay(day);
        if (!r.day) return std::nullopt;
    }
    auto number = [](std::string_view t, int& out) {
        // At most six digits, so the value stays within 999999 and cannot overflow an int.
        if (t.empty() || t.size() > 6) return false;
        out = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        return true;
    };
    std::string word;
    // A word read this way has at least one character, so w[0] exists.
    while (in >> word) {
        Move m;
        const std::string_view w = word;
        int v = 0;
        if (w == "c") {
            m.kind = MoveKind::Change;
        } else if (w == "b") {
            m.kind = MoveKind::Double;
        } else if (w[0] == 'h' && number(w.substr(1), v)) {
            m.kind = MoveKind::Hammer;
            m.cells = {v};
        } else if (w[0] == 'd' && w.size() > 3 && w[2] == ':' && number(w.substr(1, 1), m.slot)) {
            // "d0:4,5" takes 4, then goes on with "5" and stops for want of a comma. A trailing
            // comma leaves an empty rest, which number refuses. The slot is one digit here; drop
            // turns away those above 2.
            for (std::string_view rest = w.substr(3);;) {
                const size_t comma = rest.find(',');
                if (!number(rest.substr(0, comma), v) || m.cells.size() >= 25) return std::nullopt;
                m.cells.push_back(v);
                if (comma == std::string_view::npos) break;
                rest = rest.substr(comma + 1);
            }
        } else {
            return std::nullopt;
        }
        r.moves.push_back(std::move(m));
    }
    return r;
}

// ---------------------------------------------------------------- replay

Start startOf(uint64_t seed, Mode mode, int size) {
    Start st{{}, DealStream(seed)};
    st.session.mode = mode;
    // The board comes before the deal, because its size picks the pool of shapes. Colour mode
    // starts at 5 whatever size was passed.
    st.session.board = Board(mode == Mode::Colour ? 5 : size);
    dealAll(st.session, st.deal);
    return st;
}

namespace {

std::string at(const char* what, int value) {
    return std::string(what) + " " + std::to_string(value);
}

// The face a drop of these cells stands on when they are exactly one footprint of the shape
// there; 0 when they are none.
int placementFace(const Session& s, const Offer& o, const CellSet& cells) {
    const int n = s.size();
    for (int face = 1; face <= 6; ++face) {
        // In colour mode a piece may stand only on the face whose number is its colour.
        if (s.colour() && face != o.colorId) continue;
        for (const CellSet& p : placementsOf(n, o.shape, face))
            if (p == cells) return face;
    }
    return 0;
}

std::string drop(Session& s, DealStream& deal, const Move& m, int* lines) {
    if (m.slot < 0 || m.slot > 2) return at("no slot", m.slot);
    Offer& o = s.offers[static_cast<size_t>(m.slot)];
    if (!o.offered()) return at("nothing is offered in slot", m.slot);
    // Every cell is checked before the first is placed, so a refused drop leaves the session as it
    // was.
    CellSet cells;
    for (int k : m.cells) {
        // The range test goes first, as the tests after it look the cell up.
        if (k < 0 || k >= s.board.cellCount()) return at("no cell", k);
        if (s.board.occupied(k)) return at("the cell is taken:", k);
        if (cells.has(k)) return at("a cell twice:", k);
        cells.add(k);
    }
    if (cells.empty() || placementFace(s, o, cells) == 0)
        return "the cells are no drop of the shape slot " + std::to_string(m.slot) + " offers (" +
               std::to_string(o.shape) + ")";
    // The clearing pass wants a queue to report to; its events are dropped when this function
    // returns.
    EventQueue events;
    // The colour is read before a new deal can replace the offer that o refers to.
    for (int k : m.cells) s.board.place(k, s.colour() ? o.colorId : 0);
    o.used = true;
    // All three used: the new ones come before the lines clear, at the size of the moment.
    if (std::all_of(s.offers.begin(), s.offers.end(), [](const Offer& x) { return x.used; }))
        dealAll(s, deal);
    // Worked out afresh at each drop, ahead of the pass: 2 while the counter is above 0, else 1.
    s.powerups.scoreDoubler = s.powerups.doublePointCounter > 0 ? 2 : 1;
    const Pass pass = clearingPass(s, events);
    if (lines) *lines += static_cast<int>(pass.lines.size());
    return {};
}

}  // namespace

std::string playMove(Session& s, DealStream& deal, Owned& owned, bool& doubled, const Move& m,
                     int* lines) {
    switch (m.kind) {
        case MoveKind::Drop:
            return drop(s, deal, m, lines);
        case MoveKind::Hammer: {
            if (owned.hammer <= 0) return "no hammer owned";
            // Any number of cells but one becomes -1, which stands for no cell.
            const int k = m.cells.size() == 1 ? m.cells.front() : -1;
            if (!s.board.occupied(k)) return at("the hammer struck no cube: cell", k);
            s.board.clear(k);
            // A count goes down only once its move has gone through, so a refused power-up costs
            // nothing.
            --owned.hammer;
            return {};
        }
        case MoveKind::Change:
            if (owned.change <= 0) return "no change owned";
            // All three slots are dealt anew, used or not, from the same stream, so a change also
            // alters what later deals bring.
            dealAll(s, deal);
            --owned.change;
            return {};
        case MoveKind::Double:
            if (owned.doubles <= 0) return "no double owned";
            // The limit holds for the whole game, even with more doubles owned and the counter run
            // down.
            if (doubled) return "a second double in one game";
            doubled = true;
            s.powerups.doublePointCounter += 10;
            --owned.doubles;
            return {};
    }
    return "no such move";
}

Replayed replay(const GameRecord& r) {
    Replayed out;
    // A move of -1 means that the record as a whole fails, not one of its moves. Moves count from
    // 0, so a bad slot in the first reads "move 0: no slot 3".
    auto fail = [&](int move, std::string why) {
        out.badMove = move;
        out.error = move >= 0 ? "move " + std::to_string(move) + ": " + why : why;
        return out;
    };
    if (r.seed > kMaxSeed) return fail(-1, "the seed is not below 2^53");
    if (r.mode == Mode::Colour ? r.size != 5 : !validSize(r.size))
        return fail(-1, at("no game starts at size", r.size));
    if (r.owned.hammer < 0 || r.owned.change < 0 || r.owned.doubles < 0)
        return fail(-1, "a count owned is below 0");
    if (r.day) {
        // Mode and seed are both tied to the day, so a daily record cannot be played on a seed of
        // the player's choosing.
        if (r.mode != Mode::Normal) return fail(-1, "a daily game is a normal one");
        if (r.seed != dailySeed(*r.day)) return fail(-1, "the seed is not the day's");
    }
    Start st = startOf(r.seed, r.mode, r.size);
    Session& s = st.session;
    Owned owned = r.owned;
    bool doubled = false;
    // Checked before the first move and after each one, so a record that goes on past its end is
    // refused at that move.
    bool over = !anyOfferFits(s);
    for (size_t i = 0; i < r.moves.size(); ++i) {
        const int index = static_cast<int>(i);
        if (over) return fail(index, "a move after the end");
        const Move& m = r.moves[i];
        if (r.day && m.kind != MoveKind::Drop) return fail(index, "no power-ups in a daily game");
        if (std::string why = playMove(s, st.deal, owned, doubled, m, &out.lines); !why.empty())
            return fail(index, why);
        over = !anyOfferFits(s);
    }
    // The claims are compared only after all the moves have passed, and against what the replay
    // itself counted.
    out.score = static_cast<int>(s.modeScore());
    out.over = over;
    if (out.score != r.score)
        return fail(-1, "the score " + std::to_string(r.score) + " is not the " +
                            std::to_string(out.score) + " its moves make");
    if (out.lines != r.lines)
        return fail(-1, "the lines " + std::to_string(r.lines) + " are not the " +
                            std::to_string(out.lines) + " its moves clear");
    // The end has to agree both ways: a quit is refused if nothing fits any more, and an ending by
    // the rules if something still does.
    if ((r.end == GameEnd::Over) != over)
        return fail(-1, over ? "the game is over, not quit" : "the game is not over");
    return out;
}

std::optional<Resumed> resumeOf(const GameRecord& r, const Session& saved) {
    if (r.mode != saved.mode || r.seed > kMaxSeed || !validSize(r.size)) return std::nullopt;
    Start st = startOf(r.seed, r.mode, r.size);
    Owned owned = r.owned;
    bool doubled = false;
    int lines = 0;
    // One refused move is enough to give up, since the deal after it could no longer be matched to
    // the saved game.
    for (const Move& m : r.moves)
        if (!playMove(st.session, st.deal, owned, doubled, m, &lines).empty()) return std::nullopt;
    const Session& s = st.session;
    if (!(s.board == saved.board) || s.modeScore() != saved.modeScore()) return std::nullopt;
    // The offers are compared as well, because the same board and score can be reached with the
    // stream at another place.
    for (size_t i = 0; i < 3; ++i)
        if (s.offers[i].shape != saved.offers[i].shape ||
            s.offers[i].colorId != saved.offers[i].colorId ||
            s.offers[i].used != saved.offers[i].used)
            return std::nullopt;
    // This stream has made all the draws of the replayed moves, so the next deal follows on as if
    // the game had not been interrupted.
    return Resumed{st.deal, lines};
}

}  // namespace model
