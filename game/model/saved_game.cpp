#include "game/model/saved_game.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "game/model/shapes.h"

namespace model {

namespace {

// Cell keys are made once: a save writes up to 250 of them after every drop.
struct CellKeys {
    std::string plain[kMaxCells], c[kMaxCells], cId[kMaxCells];
    CellKeys() {
        for (int i = 0; i < kMaxCells; ++i) {
            plain[i] = std::to_string(i);
            c[i] = "c" + plain[i];
            cId[i] = "cID" + plain[i];
        }
    }
};
const CellKeys& cellKeys() {
    static const CellKeys keys;
    return keys;
}

const char* offersKey(Mode m) {
    return m == Mode::Colour ? "savedSlotsColor" : "savedSlots";
}

// The lines of a running double still to score twice.
const char* doubleKey(Mode m) {
    return m == Mode::Colour ? "doubleLinesColor" : "doubleLines";
}
// Doubles add 10 lines each and a game can stack only a few; more is damage.
constexpr int kMaxDoubled = 999;

// The lines cleared since the last growth, towards the next one.
const char* successKey(Mode m) {
    return m == Mode::Colour ? "successCounterColor" : "successCounter";
}
// On the last board the count only goes up; kept well clear of overflowing.
constexpr int kMaxSuccess = 1000000;

// The lines the next growth needs, which the rules set as the game goes: 8 to leave the board
// of 3, and 16 to leave the board of 4 from its first cleared line on. A colour game never
// grows and keeps its first 8.
int neededLines(Mode mode, int size, int successCounter) {
    if (mode == Mode::Colour) return 8;
    if (size >= 5) return 16;
    return size == 4 && successCounter > 0 ? 16 : 8;
}
// A count that reaches the needed lines has grown the board and started again from 0.
int sensibleSuccess(int stored, int size) {
    return std::clamp(stored, 0, size >= 5 ? kMaxSuccess : (size == 4 ? 16 : 8) - 1);
}

}  // namespace

std::string encodeOffers(const Session& s) {
    std::string out;
    for (const Offer& o : s.offers) {
        if (!out.empty()) out += ',';
        out +=
            std::to_string(o.shape) + ':' + std::to_string(o.colorId) + ':' + (o.used ? '1' : '0');
    }
    return out;
}

bool decodeOffers(const std::string& text, int boardSize, Session& s) {
    std::array<Offer, 3> offers;
    std::istringstream in(text);
    std::string part;
    size_t i = 0;
    const auto pool = shapes::poolFor(boardSize);
    while (std::getline(in, part, ',')) {
        if (i >= offers.size()) return false;
        int shape = -1, colour = 0, used = 0;
        char a = 0, b = 0;
        std::istringstream p(part);
        if (!(p >> shape >> a >> colour >> b >> used) || a != ':' || b != ':' || !p.eof())
            return false;
        // Only what this board could have offered: a damaged key deals new shapes instead.
        if (std::find(pool.begin(), pool.end(), shape) == pool.end()) return false;
        if (colour < 1 || colour > 6 || (used != 0 && used != 1)) return false;
        offers[i++] = {shape, colour, used == 1};
    }
    if (i != offers.size()) return false;
    if (std::all_of(offers.begin(), offers.end(), [](const Offer& o) { return o.used; }))
        return false;
    s.offers = offers;
    return true;
}

namespace {

using Kind = KeyValues::Kind;

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Missing:
            return "missing";
        case Kind::Int:
            return "an int";
        case Kind::Float:
            return "a float";
        case Kind::String:
            return "a string";
        case Kind::Unreadable:
            return "unreadable";
    }
    return "?";
}

// Checks every key a resume would read; returns what is wrong first, or "" for a sound game.
// A missing key reads 0, as it always has, unless it is required; a key of another type or out
// of range is damage.
class SavedGameCheck {
  public:
    explicit SavedGameCheck(KeyValues& keys) : keys_(keys) {}

    // From here on a missing key is damage too.
    void requirePresent(bool required) { required_ = required; }

    int intIn(const std::string& key, int lo, int hi) {
        const Kind k = keys_.kind(key);
        if (k == Kind::Missing && required_) return missing(key);
        if (k != Kind::Missing && k != Kind::Int) return wrongType(key, k, "an int");
        const int v = keys_.getInt(key);
        if (v < lo || v > hi)
            fail("\"" + key + "\" = " + std::to_string(v) + " is outside " + std::to_string(lo) +
                 ".." + std::to_string(hi));
        return v;
    }
    float floatIn(const std::string& key, float hi) {
        const Kind k = keys_.kind(key);
        if (k == Kind::Missing && required_) return static_cast<float>(missing(key));
        if (k != Kind::Missing && k != Kind::Float)
            return static_cast<float>(wrongType(key, k, "a float"));
        const float v = keys_.getFloat(key);
        if (!std::isfinite(v) || v < 0.0f || v > hi) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
            fail("\"" + key + "\" = " + text + " is not a finite value from 0 to " +
                 std::to_string(static_cast<long long>(hi)));
        }
        return v;
    }
    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

  private:
    int missing(const std::string& key) {
        fail("\"" + key + "\" is missing");
        return 0;
    }
    int wrongType(const std::string& key, Kind k, const char* wanted) {
        fail("\"" + key + "\" is " + kindName(k) + ", not " + wanted);
        return 0;
    }
    void fail(std::string why) {
        if (problem_.empty()) problem_ = std::move(why);
    }

    KeyValues& keys_;
    std::string problem_;
    bool required_ = false;
};

// Every key of a mode's saved game, for setting it aside whole.
std::vector<std::string> savedGameKeys(Mode mode) {
    const CellKeys& ck = cellKeys();
    std::vector<std::string> out;
    if (mode == Mode::Colour) {
        out = {"savedSizeColor", "lastScoreColor", offersKey(mode), doubleKey(mode),
               successKey(mode)};
        for (int k = 0; k < kMaxCells; ++k) out.push_back(ck.c[k]);
        for (int k = 0; k < kMaxCells; ++k) out.push_back(ck.cId[k]);
    } else {
        out = {"savedSize", "lastScore",     "sessionTime",   "logSessionControl",
               "scoreLog",  offersKey(mode), doubleKey(mode), successKey(mode)};
        for (int k = 0; k < kMaxCells; ++k) out.push_back(ck.plain[k]);
    }
    return out;
}

}  // namespace

namespace {

// The board, the score and what paces the analytics marks, each checked as it is read.
void readSavedGame(KeyValues& keys, SavedGameCheck& check, Session& s, int saved, bool savedWhole) {
    const bool colour = s.mode == Mode::Colour;
    check.requirePresent(keys.rowsMayBeMissing() || savedWhole);
    check.intIn(colour ? "savedSizeColor" : "savedSize", colour ? 5 : kMinSize,
                colour ? 5 : kMaxSize);
    const float score = check.floatIn(colour ? "lastScoreColor" : "lastScore", kMaxScore);
    if (!check.ok()) return;
    s.board = Board(saved);
    const CellKeys& ck = cellKeys();
    for (int k = 0; k < s.board.cellCount() && check.ok(); ++k) {
        if (colour) {
            const bool occupied = check.intIn(ck.c[k], 0, 1) == 1;
            // A cube of no colour could never clear its line: a soft-lock, not a game.
            const int v = check.intIn(ck.cId[k], occupied ? 1 : 0, 6);
            if (occupied) s.board.place(k, v);
        } else if (check.intIn(ck.plain[k], 0, 1) == 1) {
            s.board.place(k);
        }
    }
    if (colour) {
        s.scoreRubic = score;
    } else {
        s.score = score;
        check.requirePresent(keys.rowsMayBeMissing());  // they only pace analytics marks
        s.sessionTime = check.floatIn("sessionTime", kMaxSessionTime);
        s.logSessionControl = check.intIn("logSessionControl", 0, INT_MAX);
        s.scoreLog = check.intIn("scoreLog", 0, INT_MAX);
    }
}

// Never resumed, never mixed into the new game, never lost: kept beside the store.
void setAsideSavedGame(KeyValues& keys, Mode mode, const SavedGameCheck& check, Begun& out) {
    const bool colour = mode == Mode::Colour;
    const std::string sizeKey = colour ? "savedSizeColor" : "savedSize";
    const Kind sizeKind = keys.kind(sizeKey);
    const int saved = keys.getInt(sizeKey);
    const std::string label = colour ? "setaside-colour-game" : "setaside-game";
    const std::string where = keys.setAside(label, savedGameKeys(mode));
    out.warning = std::string(colour ? "SAVED COLOUR GAME SET ASIDE" : "SAVED GAME SET ASIDE") +
                  ": size " + (sizeKind == Kind::Int ? std::to_string(saved) : kindName(sizeKind)) +
                  ", " + check.problem() + (where.empty() ? "" : "; kept in " + where) +
                  "; starting a new one";
    out.setAside = true;
    keys.setInt(sizeKey, 0);
    out.session = Session{};
    out.session.mode = mode;
}

// What goes with a resumed board: the double running, the lines towards growth, the slots.
void resumeSavedGame(KeyValues& keys, int saved, bool savedWhole, Begun& out) {
    Session& s = out.session;
    const Mode mode = s.mode;
    out.resumed = true;
    // Absent in older saves: no double running. A bad value is no reason to lose the game.
    if (keys.kind(doubleKey(mode)) == Kind::Int)
        s.powerups.doublePointCounter = std::clamp(keys.getInt(doubleKey(mode)), 0, kMaxDoubled);
    // Absent in older saves: the count starts again, as it did.
    if (keys.kind(successKey(mode)) == Kind::Int)
        s.successCounter = sensibleSuccess(keys.getInt(successKey(mode)), saved);
    s.neededLineForNextLevel = neededLines(mode, saved, s.successCounter);
    const Kind offersKind = keys.kind(offersKey(mode));
    if (offersKind == Kind::String)
        out.offersRestored = decodeOffers(keys.getString(offersKey(mode)), saved, s);
    // Absent in older saves, which deal new shapes without a word; damaged or lost, it is said.
    if (out.offersRestored || (offersKind == Kind::Missing && !savedWhole)) return;
    std::string was = offersKind == Kind::String ? "\"" + keys.getString(offersKey(mode)) + "\""
                                                 : kindName(offersKind);
    if (was.size() > 80) was = was.substr(0, 77) + "...";
    out.warning =
        std::string(mode == Mode::Colour ? "SAVED COLOUR SLOTS DAMAGED" : "SAVED SLOTS DAMAGED") +
        ": \"" + offersKey(mode) + "\" is " + was + "; the board is kept and new shapes are dealt";
    out.offersDealtAnew = true;
}

}  // namespace

Begun beginGame(KeyValues& keys, Mode mode, int newSize) {
    Begun out;
    Session& s = out.session;
    s.mode = mode;
    const bool colour = mode == Mode::Colour;
    const std::string sizeKey = colour ? "savedSizeColor" : "savedSize";
    const KeyValues::Kind sizeKind = keys.kind(sizeKey);
    const int saved = keys.getInt(sizeKey);
    // Every save since the slots are kept writes them, the lines towards growth, the size, the
    // score and each cell in one commit, and no game's end removes a key: once either of the
    // first two is stored, a missing key is a lost row. Older saves may lack keys and read 0.
    const bool savedWhole =
        keys.kind(offersKey(mode)) != Kind::Missing || keys.kind(successKey(mode)) != Kind::Missing;
    // 0: no saved game, and missing too unless its size was lost. Anything else is one.
    const bool present =
        sizeKind == Kind::Missing ? savedWhole : !(sizeKind == Kind::Int && saved == 0);
    if (present) {
        SavedGameCheck check(keys);
        readSavedGame(keys, check, s, saved, savedWhole);
        if (check.ok())
            resumeSavedGame(keys, saved, savedWhole, out);
        else
            setAsideSavedGame(keys, mode, check, out);
    }
    if (!out.resumed) {
        s.board = Board(colour ? 5 : newSize);
        if (!colour) {
            keys.setFloat("sessionTime", 0.0f);
            keys.setInt("scoreLog", 0);
        }
    }
    return out;
}

namespace {
// The size key alone says a game is saved; its score goes with it. Cell keys stay.
void markNoGame(Mode mode, KeyValues& keys) {
    const bool colour = mode == Mode::Colour;
    keys.setInt(colour ? "savedSizeColor" : "savedSize", 0);
    keys.setFloat(colour ? "lastScoreColor" : "lastScore", 0.0f);
    keys.setInt(doubleKey(mode), 0);
}
}  // namespace

void forgetSavedSize(Mode mode, KeyValues& keys) {
    keys.setInt(mode == Mode::Colour ? "savedSizeColor" : "savedSize", 0);
}

void storeGame(const Session& s, KeyValues& keys) {
    const bool colour = s.colour();
    if (s.gameover) {
        // A finished game is never resumed.
        if (!colour) keys.setFloat("sessionTime", 0.0f);
        markNoGame(s.mode, keys);
        return;
    }
    const CellKeys& ck = cellKeys();
    const int cells = s.board.cellCount();
    keys.setString(offersKey(s.mode), encodeOffers(s));
    keys.setInt(doubleKey(s.mode), std::clamp(s.powerups.doublePointCounter, 0, kMaxDoubled));
    keys.setInt(successKey(s.mode), sensibleSuccess(s.successCounter, s.size()));
    if (colour) {
        // A cube of no colour could never clear its line after a resume: it is stored free.
        for (int k = 0; k < cells; ++k) keys.setInt(ck.c[k], s.board.colour(k) > 0 ? 1 : 0);
        for (int k = 0; k < cells; ++k) keys.setInt(ck.cId[k], s.board.colour(k));
        keys.setInt("savedSizeColor", 5);
        keys.setFloat("lastScoreColor", s.scoreRubic);
        return;
    }
    keys.setFloat("sessionTime", s.sessionTime);
    keys.setInt("logSessionControl", s.logSessionControl);
    keys.setInt("scoreLog", s.scoreLog);
    for (int k = 0; k < cells; ++k) keys.setInt(ck.plain[k], s.board.occupied(k) ? 1 : 0);
    // The size goes in after the cells it describes.
    keys.setInt("savedSize", s.size());
    keys.setFloat("lastScore", s.score);
}

void discardGame(Mode mode, KeyValues& keys) {
    // The play time and its marks are the normal game's: a colour reset leaves them.
    if (mode == Mode::Normal) {
        keys.setFloat("sessionTime", 0.0f);
        keys.setInt("logSessionControl", 0);
        keys.setInt("scoreLog", 0);
    }
    markNoGame(mode, keys);
}

void takeBegunGame(Session& s, const Begun& b) {
    Session next = b.session;
    next.powerups = s.powerups;
    next.powerups.doublePointCounter = b.session.powerups.doublePointCounter;
    if (s.colour()) {
        next.sessionTime = s.sessionTime;
        next.scoreLog = s.scoreLog;
        next.logSessionControl = s.logSessionControl;
    } else if (!b.resumed) {
        next.logSessionControl = s.logSessionControl;
    }
    s = next;
}

}  // namespace model
