// The saved game of each mode in a key-value store: a game stored and begun again is the same
// game, and a damaged or finished one is never resumed.
#include "game/model/saved_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace model {
namespace {

// The store as the game sees it, kept in memory; missing keys read as zero or empty.
class MemoryKeys : public KeyValues {
  public:
    // Each getter looks only in the map of its own type, so a key held as another type, or as
    // unreadable, also reads as zero or empty here. Only kind() tells such a key from a missing
    // one.
    int getInt(const std::string& key) override { return find(ints, key); }
    float getFloat(const std::string& key) override { return find(floats, key); }
    std::string getString(const std::string& key) override { return find(strings, key); }
    // A key has one type: setting it with another replaces it.
    void setInt(const std::string& key, int v) override {
        // The old entry goes first, so a key sits in at most one of the four containers. Without
        // this a key changed from text to int would be found in both maps.
        erase(key);
        ints[key] = v;
    }
    // Stored in a form no type reads.
    void setUnreadable(const std::string& key) {
        // Afterwards every getter returns zero or empty for the key, as if it were missing, while
        // kind() still reports Unreadable. The damage tests depend on that difference.
        erase(key);
        unreadable.insert(key);
    }
    void setFloat(const std::string& key, float v) override {
        erase(key);
        floats[key] = v;
    }
    void setString(const std::string& key, const std::string& v) override {
        erase(key);
        strings[key] = v;
    }
    // The order of these checks doesn't matter as long as the setters keep a key in one container.
    // Code that writes to the public maps directly has to keep to that as well.
    Kind kind(const std::string& key) override {
        if (ints.count(key)) return Kind::Int;
        if (floats.count(key)) return Kind::Float;
        if (strings.count(key)) return Kind::String;
        if (unreadable.count(key)) return Kind::Unreadable;
        return Kind::Missing;
    }
    // Records which of the given keys exist and changes nothing in the store, so a size key that
    // reads 0 afterwards was cleared by the code under test. Each call replaces the list of the
    // one before. Unreadable keys count as present and are listed too.
    std::string setAside(const std::string& label, const std::vector<std::string>& keys) override {
        asideLabel = label;
        aside.clear();
        for (const auto& k : keys)
            if (kind(k) != Kind::Missing) aside.push_back(k);
        return "aside-file";
    }
    // Removes the key whatever its type. The setters use it before they write, and the tests call
    // it directly to lose a row of a save.
    void erase(const std::string& key) {
        ints.erase(key);
        floats.erase(key);
        strings.erase(key);
        unreadable.erase(key);
    }

    // Public so that a test can drop or clear entries behind the interface, as makeOlder does with
    // the strings.
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
    std::set<std::string> unreadable;
    std::string asideLabel;
    std::vector<std::string> aside;  // the keys set aside, as stored

  private:
    // T{} gives 0, 0.0f or an empty string. The lookup uses find() because operator[] would insert
    // the key it was asked for, and kind() would then no longer call it missing.
    template <class T>
    static T find(const std::map<std::string, T>& m, const std::string& key) {
        const auto it = m.find(key);
        return it == m.end() ? T{} : it->second;
    }
};

// The two modes keep their size under separate keys. A value of 0 there means that no game is
// saved, which is what the tests check after a game is discarded, finished or set aside.
const char* sizeKey(Mode m) {
    return m == Mode::Colour ? "savedSizeColor" : "savedSize";
}
const char* scoreKey(Mode m) {
    return m == Mode::Colour ? "lastScoreColor" : "lastScore";
}

// A game in progress with cubes in the corners and the word boundary of the cell set.
Session gameInProgress(Mode mode, int n) {
    Session s;
    s.mode = mode;
    s.board = Board(n);
    // The last cell is 26 on a board of 3, 63 on a board of 4 and 124 on a board of 5.
    const int last = s.board.cellCount() - 1;
    // Cells past the board are skipped: a board of 3 gets 0, 1, 2, 9 and 26, and a board of 5 gets
    // 0, 1, 4, 25, 63, 64 and 124. On a board of 4 the cell 63 comes up twice, both times with the
    // same value. Cells 7 and 50 stay free on each of these boards, and other tests rely on that.
    for (int k : {0, 1, n - 1, n * n, 63, 64, last}) {
        if (k > last) continue;
        // Colour numbers run from 1 to 6: cell 0 gets 1, cell 63 gets 4 (63 % 6 is 3) and cell 124
        // gets 5. A normal cube carries 0.
        s.board.place(k, mode == Mode::Colour ? 1 + k % 6 : 0);
    }
    if (mode == Mode::Colour) {
        // A colour game keeps its score in scoreRubic and a normal one in score. The fractions
        // used here, .5 and .25, are exact in binary, so the tests can compare the floats with
        // EXPECT_EQ.
        s.scoreRubic = 345.5f;
        // One slot is used and two are not, so a round trip has to keep the flag of each slot.
        // Slots that are all used would be refused on reading.
        s.offers = {{{22, 6, false}, {0, 1, true}, {28, 3, false}}};
    } else {
        s.score = 1234.5f;
        s.sessionTime = 61.25f;
        s.logSessionControl = 2;
        s.scoreLog = 3;
        // The third shape depends on the board because a saved shape must belong to the pool of
        // its size: 21 is accepted on a board of 4, while a board of 3 gets 6.
        s.offers = {{{7, 2, false}, {3, 5, true}, {n > 3 ? 21 : 6, 1, false}}};
    }
    return s;
}

// Compares field by field, so that a failure names both the slot and the value that differs.
void expectSameOffers(const std::array<Offer, 3>& a, const std::array<Offer, 3>& b) {
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].shape, b[i].shape) << "slot " << i;
        EXPECT_EQ(a[i].colorId, b[i].colorId) << "slot " << i;
        EXPECT_EQ(a[i].used, b[i].used) << "slot " << i;
    }
}

TEST(SavedGame, AStoredGameBeginsAgainAsItWas) {
    struct Case {
        Mode mode;
        int size;
    };
    // Colour appears with size 5 only, since a saved colour game of another size counts as
    // damaged.
    for (Case c : {Case{Mode::Normal, 3}, Case{Mode::Normal, 4}, Case{Mode::Normal, 5},
                   Case{Mode::Colour, 5}}) {
        SCOPED_TRACE(std::string(sizeKey(c.mode)) + " " + std::to_string(c.size));
        MemoryKeys keys;
        const Session s = gameInProgress(c.mode, c.size);
        storeGame(s, keys);
        EXPECT_EQ(keys.getInt(sizeKey(c.mode)), c.size);
        EXPECT_FALSE(
            keys.getString(c.mode == Mode::Colour ? "savedSlotsColor" : "savedSlots").empty());
        // The other mode's key was never written in this fresh store, so text found there would
        // mean that the save went to the wrong mode.
        EXPECT_TRUE(
            keys.getString(c.mode == Mode::Colour ? "savedSlots" : "savedSlotsColor").empty())
            << "each mode keeps its own slots";

        // The 3 is the size for a new game. The stored sizes 4 and 5 must win over it, which the
        // board comparison below confirms.
        const Begun b = beginGame(keys, c.mode, 3);
        EXPECT_TRUE(b.resumed);
        EXPECT_TRUE(b.offersRestored);
        EXPECT_TRUE(b.warning.empty()) << b.warning;
        EXPECT_EQ(b.session.mode, c.mode);
        EXPECT_EQ(b.session.board, s.board);
        // All the counters are compared in both modes. Those that gameInProgress doesn't set for a
        // mode must come back at the value a fresh Session gives them.
        EXPECT_EQ(b.session.score, s.score);
        EXPECT_EQ(b.session.scoreRubic, s.scoreRubic);
        EXPECT_EQ(b.session.sessionTime, s.sessionTime);
        EXPECT_EQ(b.session.logSessionControl, s.logSessionControl);
        EXPECT_EQ(b.session.scoreLog, s.scoreLog);
        expectSameOffers(b.session.offers, s.offers);
    }
}

TEST(SavedGame, TheTwoModesKeepTheirGamesApart) {
    MemoryKeys keys;
    const Session normal = gameInProgress(Mode::Normal, 4);
    Session colour = gameInProgress(Mode::Colour, 5);
    colour.board.place(7, 4);  // a cell the normal board leaves free
    storeGame(normal, keys);
    storeGame(colour, keys);
    // Both games are stored before either is read, so a key shared by the two boards would show as
    // the second save overwriting the first.
    EXPECT_EQ(beginGame(keys, Mode::Normal, 3).session.board, normal.board);
    EXPECT_EQ(beginGame(keys, Mode::Colour, 3).session.board, colour.board);

    // With the colour game discarded, the normal one must still resume with its board, play time
    // and marks.
    discardGame(Mode::Colour, keys);
    EXPECT_FALSE(beginGame(keys, Mode::Colour, 3).resumed);
    const Begun n = beginGame(keys, Mode::Normal, 3);
    EXPECT_TRUE(n.resumed);
    EXPECT_EQ(n.session.board, normal.board);
    EXPECT_EQ(n.session.sessionTime, normal.sessionTime)
        << "a colour reset leaves the normal game's play time";
    EXPECT_EQ(n.session.logSessionControl, normal.logSessionControl);
    EXPECT_EQ(n.session.scoreLog, normal.scoreLog);
}

// The lines a double still owes go with their mode's game: never into the other mode, never
// into the next game, and a damaged count never costs the game.
TEST(SavedGame, TheDoubleLinesLeftGoWithTheirGame) {
    MemoryKeys keys;
    Session normal = gameInProgress(Mode::Normal, 4);
    // Only the normal game gets doubled lines. The colour game is stored after it and must neither
    // wipe the 7 nor read it as its own.
    normal.powerups.doublePointCounter = 7;
    storeGame(normal, keys);
    storeGame(gameInProgress(Mode::Colour, 5), keys);
    EXPECT_EQ(beginGame(keys, Mode::Normal, 3).session.powerups.doublePointCounter, 7);
    EXPECT_EQ(beginGame(keys, Mode::Colour, 3).session.powerups.doublePointCounter, 0);

    // Pairs of stored and resumed counts. The count is held between 0 and 999: -4 becomes 0, 10
    // stays and 5000 becomes 999.
    const std::pair<int, int> stored[] = {{-4, 0}, {10, 10}, {5000, 999}};
    for (auto [value, resumed] : stored) {
        SCOPED_TRACE(value);
        // Each round damages the same save again, which works because resuming a game leaves it in
        // the store.
        keys.setInt("doubleLines", value);
        const Begun b = beginGame(keys, Mode::Normal, 3);
        EXPECT_TRUE(b.resumed);
        EXPECT_EQ(b.session.powerups.doublePointCounter, resumed);
    }
    // The last round stored 5000, so a 0 after the discard can't be a value that was there
    // already.
    discardGame(Mode::Normal, keys);
    EXPECT_EQ(beginGame(keys, Mode::Normal, 3).session.powerups.doublePointCounter, 0)
        << "a new game owes nothing";
}

// A colourless cube could never clear a colour line after a resume.
TEST(SavedGame, AColourlessCubeOfAColourGameIsStoredFree) {
    MemoryKeys keys;
    Session s = gameInProgress(Mode::Colour, 5);
    // Placed without a colour, on a cell that gameInProgress leaves free. The running session
    // still counts this cube, hence the one cube fewer after the resume.
    s.board.place(50);
    storeGame(s, keys);
    const Begun b = beginGame(keys, Mode::Colour, 3);
    EXPECT_FALSE(b.session.board.occupied(50));
    EXPECT_EQ(b.session.board.occupiedCount(), s.board.occupiedCount() - 1);
}

// One bad value spoils the whole game: a colour cube without its colour could never clear (a
// soft-lock), a play time that is no time would be saved again. Set aside, never resumed.
TEST(SavedGame, OneBadValueSetsTheWholeGameAside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        Mode mode;
        const char* key;
        bool isFloat;
        float value;
    } cases[] = {
        {"colour number 0", Mode::Colour, "cID50", false, 0},
        {"colour number -1", Mode::Colour, "cID50", false, -1},
        {"colour number 7", Mode::Colour, "cID50", false, 7},
        {"colour number 1000", Mode::Colour, "cID50", false, 1000},
        {"play time not a number", Mode::Normal, "sessionTime", true, nan},
        {"infinite play time", Mode::Normal, "sessionTime", true, inf},
        {"negative play time", Mode::Normal, "sessionTime", true, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryKeys keys;
        storeGame(gameInProgress(c.mode, c.mode == Mode::Colour ? 5 : 4), keys);
        // Cell 50 is free in the stored game. Marking it occupied gives the bad colour number a
        // cube to belong to.
        if (c.mode == Mode::Colour) keys.setInt("c50", 1);
        // The value is written in the type its key has, so the case tests a bad value and not a
        // wrong type. It also keeps NaN and infinity away from the cast to int, which is undefined
        // for them.
        if (c.isFloat)
            keys.setFloat(c.key, c.value);
        else
            keys.setInt(c.key, static_cast<int>(c.value));
        const Begun b = beginGame(keys, c.mode, 3);
        EXPECT_FALSE(b.resumed);
        EXPECT_TRUE(b.setAside);
        EXPECT_FALSE(b.warning.empty());
        // No part of the damaged board may reach the new game, though all its other cells were
        // valid.
        EXPECT_EQ(b.session.board.occupiedCount(), 0);
        EXPECT_FALSE(keys.aside.empty()) << "kept beside the store";
        EXPECT_EQ(keys.getInt(sizeKey(c.mode)), 0);
    }
}

// A save from before the slots were kept: neither they nor the lines towards growth are stored.
void makeOlder(MemoryKeys& keys) {
    // Clears the slots of both modes at once. The success counters have to go too, because either
    // sign, slots or counter, marks a save as whole, and a lost cell would then count as damage.
    keys.strings.clear();
    keys.erase("successCounter");
    keys.erase("successCounterColor");
}

// A save that kept its slots wrote every key of its board in one commit: a lost row is damage.
// An older save, without the slots, may lack keys and reads them as 0, as it always did.
TEST(SavedGame, AKeyLostFromAWholeSaveSetsItAside) {
    const struct {
        const char* what;
        Mode mode;
        const char* lost;
        bool slotsKept;
        bool resumes;
    } cases[] = {
        {"a cell", Mode::Normal, "63", true, false},
        {"the score", Mode::Normal, "lastScore", true, false},
        {"a colour cell", Mode::Colour, "c124", true, false},
        {"a colour number", Mode::Colour, "cID0", true, false},
        {"the play time: counters only pace the marks", Mode::Normal, "sessionTime", true, true},
        {"a cell of an older save", Mode::Normal, "63", false, true},
        {"the score of an older save", Mode::Colour, "lastScoreColor", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryKeys keys;
        storeGame(gameInProgress(c.mode, c.mode == Mode::Colour ? 5 : 4), keys);
        if (!c.slotsKept) makeOlder(keys);
        // The lost key may be an int, such as a cell, or a float, such as a score. Erasing it from
        // both maps covers either, and the map without it is left unchanged.
        keys.ints.erase(c.lost);
        keys.floats.erase(c.lost);
        const Begun b = beginGame(keys, c.mode, 3);
        EXPECT_EQ(b.resumed, c.resumes) << b.warning;
        // In these cases a game either resumes or is set aside, with nothing between.
        EXPECT_EQ(b.setAside, !c.resumes);
        if (!c.resumes) {
            // The warning has to name the lost key, so that the log says which row was missing.
            EXPECT_NE(b.warning.find(c.lost), std::string::npos) << b.warning;
        }
    }
}

TEST(SavedGame, AnOldSaveWithoutSlotsResumesAndDealsNewOnes) {
    for (Mode mode : {Mode::Normal, Mode::Colour}) {
        MemoryKeys keys;
        const Session s = gameInProgress(mode, 5);
        storeGame(s, keys);
        makeOlder(keys);
        const Begun b = beginGame(keys, mode, 3);
        EXPECT_TRUE(b.resumed);
        // Missing slots are normal for an older save, so there is no warning here. The slots come
        // back with nothing on offer, which leaves the dealing of new ones to the caller.
        EXPECT_FALSE(b.offersRestored);
        EXPECT_TRUE(b.warning.empty());
        EXPECT_EQ(b.session.board, s.board);
        for (const Offer& o : b.session.offers) EXPECT_FALSE(o.offered());
    }
}

TEST(SavedGame, SlotsThatDoNotFitTheSavedBoardAreDealtAfresh) {
    MemoryKeys keys;
    storeGame(gameInProgress(Mode::Normal, 3), keys);
    // Each slot reads shape:colour:used. Shape 22 is outside the pool of a board of 3, and this
    // one slot spoils all three, though the other two would fit.
    keys.setString("savedSlots", "22:1:0,0:1:0,0:1:0");  // a shape of the board of 5 only
    const Begun b = beginGame(keys, Mode::Normal, 3);
    EXPECT_TRUE(b.resumed);
    EXPECT_FALSE(b.offersRestored);
    for (const Offer& o : b.session.offers) EXPECT_FALSE(o.offered());
}

TEST(SavedGame, ADamagedSaveStartsANewGameWithAWarning) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        Mode mode;
        int size;
        float score;
    } cases[] = {
        {"size past the largest", Mode::Normal, 7, 10},
        {"size below the smallest", Mode::Normal, 2, 10},
        {"size 1", Mode::Normal, 1, 10},
        {"colour games are always 5", Mode::Colour, 4, 10},
        {"colour size 3", Mode::Colour, 3, 10},
        {"colour size 6", Mode::Colour, 6, 10},
        {"score not a number", Mode::Normal, 4, nan},
        {"colour score not a number", Mode::Colour, 5, nan},
        {"infinite score", Mode::Normal, 3, inf},
        {"negative infinite score", Mode::Colour, 5, -inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryKeys keys;
        // Size 4 gives 64 cells and size 7 gives 343. The loop stops at kMaxCells, so that sizes
        // past the largest don't write rows for cells no board has.
        const int cells = c.size * c.size * c.size;
        // The rows are written by hand because storeGame starts from a real Session. Both the
        // plain keys and the c and cID keys are filled, so one loop serves both modes and no cell
        // is missing: the bad size or score is the only thing left to object to.
        for (int k = 0; k < std::min(cells, kMaxCells); ++k) {
            keys.setInt(std::to_string(k), 1);
            keys.setInt("c" + std::to_string(k), 1);
            keys.setInt("cID" + std::to_string(k), 2);
        }
        keys.setInt(sizeKey(c.mode), c.size);
        keys.setFloat(scoreKey(c.mode), c.score);
        keys.setFloat("sessionTime", 50);
        keys.setInt("scoreLog", 4);
        keys.setString(c.mode == Mode::Colour ? "savedSlotsColor" : "savedSlots",
                       "0:1:0,0:1:0,0:1:0");

        // A new game of size 4 is asked for here, but a colour game must still come out with 5.
        const Begun b = beginGame(keys, c.mode, 4);
        EXPECT_FALSE(b.resumed);
        EXPECT_FALSE(b.offersRestored);
        EXPECT_FALSE(b.warning.empty());
        // The stored size has to appear in the warning, also when the score is what was wrong.
        EXPECT_NE(b.warning.find(std::to_string(c.size)), std::string::npos) << b.warning;
        EXPECT_EQ(keys.getInt(sizeKey(c.mode)), 0) << "the damaged game is set aside";
        EXPECT_EQ(b.session.size(), c.mode == Mode::Colour ? 5 : 4);
        EXPECT_EQ(b.session.board.occupiedCount(), 0);
        // Both score fields are checked, since the damaged score could reach the new game through
        // either one, depending on the mode.
        EXPECT_EQ(b.session.score, 0.0f);
        EXPECT_EQ(b.session.scoreRubic, 0.0f);
        EXPECT_FALSE(std::isnan(b.session.modeScore()));
        // The warning is said once: the next start finds no saved game at all.
        EXPECT_TRUE(beginGame(keys, c.mode, 4).warning.empty());
    }
}

// Damaged values of a saved game, each as found in the store. What holds the board itself
// sets the whole game aside; damaged slots keep the board and deal new shapes; a count that
// only paces the next growth is kept in its range. Each is said in the log, and the first two
// on screen (the caller shows the notice for setAside and offersDealtAnew).
TEST(SavedGame, DamagedSavedValues) {
    enum class Want { SetAside, NewShapes, Resumes };
    const struct {
        const char* what;
        Mode mode;
        int size;
        std::function<void(MemoryKeys&)> damage;
        Want want;
        int successCounter;  // when it resumes
    } cases[] = {
        // A row of no type the store can read reads as missing: it must not look like no game.
        {"savedSize unreadable", Mode::Normal, 4,
         [](MemoryKeys& k) { k.setUnreadable("savedSize"); }, Want::SetAside, 0},
        {"savedSizeColor unreadable", Mode::Colour, 5,
         [](MemoryKeys& k) { k.setUnreadable("savedSizeColor"); }, Want::SetAside, 0},
        {"savedSize as text", Mode::Normal, 4, [](MemoryKeys& k) { k.setString("savedSize", "4"); },
         Want::SetAside, 0},
        {"a cell unreadable", Mode::Normal, 3, [](MemoryKeys& k) { k.setUnreadable("5"); },
         Want::SetAside, 0},
        {"the score unreadable", Mode::Colour, 5,
         [](MemoryKeys& k) { k.setUnreadable("lastScoreColor"); }, Want::SetAside, 0},
        {"slots of junk", Mode::Normal, 4, [](MemoryKeys& k) { k.setString("savedSlots", "x"); },
         Want::NewShapes, 0},
        {"slots as an int", Mode::Normal, 3, [](MemoryKeys& k) { k.setInt("savedSlots", 7); },
         Want::NewShapes, 0},
        {"slots unreadable", Mode::Normal, 5, [](MemoryKeys& k) { k.setUnreadable("savedSlots"); },
         Want::NewShapes, 0},
        {"slots all used", Mode::Colour, 5,
         [](MemoryKeys& k) { k.setString("savedSlotsColor", "0:1:1,1:2:1,2:3:1"); },
         Want::NewShapes, 0},
        {"a slot of the board of 5 on a board of 3", Mode::Normal, 3,
         [](MemoryKeys& k) { k.setString("savedSlots", "22:1:0,0:1:0,0:1:0"); }, Want::NewShapes,
         0},
        // Every save writes its size with its slots: the size lost is no "no game".
        {"savedSize lost", Mode::Normal, 4, [](MemoryKeys& k) { k.erase("savedSize"); },
         Want::SetAside, 0},
        {"savedSizeColor lost", Mode::Colour, 5, [](MemoryKeys& k) { k.erase("savedSizeColor"); },
         Want::SetAside, 0},
        {"the slots lost", Mode::Normal, 4, [](MemoryKeys& k) { k.erase("savedSlots"); },
         Want::NewShapes, 0},
        {"the colour slots lost", Mode::Colour, 5,
         [](MemoryKeys& k) { k.erase("savedSlotsColor"); }, Want::NewShapes, 0},
        // The lines towards growth still say the save was whole.
        {"the slots and a cell lost", Mode::Normal, 3,
         [](MemoryKeys& k) {
             // The successCounter that stays behind still marks the save as whole. The missing
             // cell 26, the last on a board of 3, is therefore damage and not a gap that an older
             // save may have.
             k.erase("savedSlots");
             k.erase("26");
         },
         Want::SetAside, 0},
        {"lines to grow below 0", Mode::Normal, 3,
         [](MemoryKeys& k) { k.setInt("successCounter", -3); }, Want::Resumes, 0},
        {"lines to grow past a growth on 3", Mode::Normal, 3,
         [](MemoryKeys& k) { k.setInt("successCounter", 8); }, Want::Resumes, 7},
        {"lines to grow past a growth on 4", Mode::Normal, 4,
         [](MemoryKeys& k) { k.setInt("successCounter", 99); }, Want::Resumes, 15},
        {"lines on the last board, huge", Mode::Normal, 5,
         [](MemoryKeys& k) { k.setInt("successCounter", INT_MAX); }, Want::Resumes, 1000000},
        {"lines to grow as a float", Mode::Normal, 4,
         [](MemoryKeys& k) { k.setFloat("successCounter", 3.0f); }, Want::Resumes, 0},
        {"colour lines below 0", Mode::Colour, 5,
         [](MemoryKeys& k) { k.setInt("successCounterColor", -1); }, Want::Resumes, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryKeys keys;
        Session saved = gameInProgress(c.mode, c.size);
        // A 3 is valid on every board, so a case that expects 0, 7, 15 or 1000000 shows the effect
        // of its damage and not the count saved here. The damage must come after storeGame, which
        // would otherwise write over it.
        saved.successCounter = 3;
        storeGame(saved, keys);
        c.damage(keys);
        const Begun b = beginGame(keys, c.mode, 3);
        // Each outcome checks its own set of promises. The successCounter of a case is compared
        // only when the game resumes with its slots, so its 0 in the other rows means nothing.
        switch (c.want) {
            case Want::SetAside:
                EXPECT_FALSE(b.resumed);
                EXPECT_TRUE(b.setAside);
                // The words SET ASIDE and SLOTS DAMAGED are matched literally, so rewording either
                // warning breaks these checks.
                EXPECT_NE(b.warning.find("SET ASIDE"), std::string::npos) << b.warning;
                EXPECT_EQ(b.session.board.occupiedCount(), 0);
                EXPECT_FALSE(keys.aside.empty()) << "kept beside the store";
                EXPECT_EQ(keys.getInt(sizeKey(c.mode)), 0) << "told once";
                break;
            case Want::NewShapes:
                EXPECT_TRUE(b.resumed);
                EXPECT_FALSE(b.setAside);
                EXPECT_TRUE(b.offersDealtAnew);
                EXPECT_FALSE(b.offersRestored);
                EXPECT_NE(b.warning.find("SLOTS DAMAGED"), std::string::npos) << b.warning;
                EXPECT_EQ(b.session.board, saved.board) << "the board is kept";
                // modeScore() is compared so that one line serves both modes, whichever score
                // field they use.
                EXPECT_EQ(b.session.modeScore(), saved.modeScore());
                for (const Offer& o : b.session.offers) EXPECT_FALSE(o.offered());
                break;
            case Want::Resumes:
                EXPECT_TRUE(b.resumed);
                EXPECT_TRUE(b.offersRestored);
                EXPECT_TRUE(b.warning.empty()) << b.warning;
                EXPECT_EQ(b.session.board, saved.board);
                // The count stays below what the next growth needs: 8 on a board of 3 becomes 7,
                // and 99 on a board of 4 becomes 15. The board of 5 has no growth ahead, so its
                // cap is 1000000. A negative count or one of the wrong type becomes 0.
                EXPECT_EQ(b.session.successCounter, c.successCounter);
                break;
        }
    }
}

// The lines cleared towards the next growth go with the game, so a resumed game needs as
// many more as it did ("N TO GROW"); a save from before they were kept starts them at 0.
TEST(SavedGame, TheLinesTowardsTheNextGrowthGoWithTheGame) {
    // On a board of 4 the lines needed depend on the count: 8 with no line cleared, 16 from the
    // first one on. The row with 40 shows that the count may pass the number needed on a board of
    // 5.
    const struct {
        Mode mode;
        int size;
        int successCounter;
        int needed;  // as the rules had it when the game was saved
    } cases[] = {
        {Mode::Normal, 3, 5, 8},   {Mode::Normal, 4, 0, 8},   {Mode::Normal, 4, 1, 16},
        {Mode::Normal, 4, 15, 16}, {Mode::Normal, 5, 40, 16}, {Mode::Colour, 5, 12, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sizeKey(c.mode)) + " " + std::to_string(c.size) + ", " +
                     std::to_string(c.successCounter) + " lines");
        MemoryKeys keys;
        Session s = gameInProgress(c.mode, c.size);
        s.successCounter = c.successCounter;
        s.neededLineForNextLevel = c.needed;
        storeGame(s, keys);
        Begun b = beginGame(keys, c.mode, 3);
        // Stops the test here, since the counts of a game that wasn't resumed would say nothing
        // about the save.
        ASSERT_TRUE(b.resumed);
        EXPECT_EQ(b.session.successCounter, c.successCounter);
        EXPECT_EQ(b.session.neededLineForNextLevel, c.needed);

        // Only the counter is removed and the slots stay. Unlike a lost cell, a lost counter is no
        // damage: the game resumes at 0 without a warning.
        keys.erase(c.mode == Mode::Colour ? "successCounterColor" : "successCounter");
        b = beginGame(keys, c.mode, 3);
        ASSERT_TRUE(b.resumed) << "an older save";
        EXPECT_EQ(b.session.successCounter, 0);
        EXPECT_TRUE(b.warning.empty());
    }
    // Never into the other mode's game.
    MemoryKeys keys;
    // The normal game holds 6 lines and the colour game none, and the colour game is stored last.
    // A shared key would make both read 0.
    Session normal = gameInProgress(Mode::Normal, 4);
    normal.successCounter = 6;
    storeGame(normal, keys);
    storeGame(gameInProgress(Mode::Colour, 5), keys);
    EXPECT_EQ(beginGame(keys, Mode::Colour, 3).session.successCounter, 0);
    EXPECT_EQ(beginGame(keys, Mode::Normal, 3).session.successCounter, 6);
}

TEST(SavedGame, ANewGameOfEachMode) {
    for (Mode mode : {Mode::Normal, Mode::Colour}) {
        SCOPED_TRACE(sizeKey(mode));
        MemoryKeys keys;
        // Leftovers of an earlier game, with the size at 0 to say that no game is saved. They are
        // there to show which of them a new game resets.
        keys.setFloat("sessionTime", 50);
        keys.setInt("scoreLog", 4);
        keys.setInt(sizeKey(mode), 0);
        const Begun b = beginGame(keys, mode, 4);
        EXPECT_FALSE(b.resumed);
        EXPECT_TRUE(b.warning.empty());
        EXPECT_EQ(b.session.mode, mode);
        EXPECT_EQ(b.session.size(), mode == Mode::Colour ? 5 : 4);
        EXPECT_EQ(b.session.board.occupiedCount(), 0);
        // Only a new normal game restarts the play time and its marks.
        EXPECT_EQ(keys.getFloat("sessionTime"), mode == Mode::Normal ? 0.0f : 50.0f);
        EXPECT_EQ(keys.getInt("scoreLog"), mode == Mode::Normal ? 0 : 4);
    }
}

TEST(SavedGame, AFinishedGameIsNeverResumed) {
    for (Mode mode : {Mode::Normal, Mode::Colour}) {
        SCOPED_TRACE(sizeKey(mode));
        MemoryKeys keys;
        Session s = gameInProgress(mode, 5);
        storeGame(s, keys);
        s.gameover = true;
        // The game is stored once in progress and then again as over. The second store has to
        // clear what the first one wrote: merely writing nothing would leave a game that can be
        // resumed.
        storeGame(s, keys);
        EXPECT_EQ(keys.getInt(sizeKey(mode)), 0);
        EXPECT_EQ(keys.getFloat(scoreKey(mode)), 0.0f);
        const Begun b = beginGame(keys, mode, 3);
        EXPECT_FALSE(b.resumed);
        EXPECT_TRUE(b.warning.empty());
        EXPECT_EQ(b.session.board.occupiedCount(), 0);
    }
}

TEST(SavedGame, DiscardingTheNormalGame) {
    MemoryKeys keys;
    storeGame(gameInProgress(Mode::Normal, 4), keys);
    discardGame(Mode::Normal, keys);
    // Ints and floats are checked in separate loops because a getter of the wrong type reads 0 for
    // any key, and the check would then pass whatever was stored.
    for (const char* key : {"savedSize", "scoreLog", "logSessionControl"})
        EXPECT_EQ(keys.getInt(key), 0) << key;
    for (const char* key : {"lastScore", "sessionTime"}) EXPECT_EQ(keys.getFloat(key), 0.0f) << key;
    const Begun b = beginGame(keys, Mode::Normal, 3);
    EXPECT_FALSE(b.resumed);
    // The size is the 3 asked for here and not the 4 of the discarded game.
    EXPECT_EQ(b.session.size(), 3);
    EXPECT_EQ(b.session.board.occupiedCount(), 0);
}

// ---------------------------------------------------------------- the slots' text

TEST(Offers, EncodedSlotsDecodeToTheSameSlots) {
    Session s;
    s.offers = {{{32, 6, false}, {0, 1, true}, {21, 3, false}}};
    EXPECT_EQ(encodeOffers(s), "32:6:0,0:1:1,21:3:0");
    Session back;
    // The board of 4 accepts shapes 21 and 32, though a case below refuses 22 on it. The pool of a
    // size is therefore not simply every shape up to some number.
    ASSERT_TRUE(decodeOffers(encodeOffers(s), 4, back));
    expectSameOffers(back.offers, s.offers);
}

TEST(Offers, MalformedSlotsAreRefusedAndLeaveTheSessionAlone) {
    // Most refused texts break one rule and are well formed otherwise. Text is accepted only with
    // exactly three slots, colours from 1 to 6, flags of 0 or 1, shapes from the pool of the given
    // size, nothing after the last slot and at least one slot unused.
    const struct {
        const char* what;
        std::string text;
        int size;
        bool ok;
    } cases[] = {
        {"well formed", "0:1:0,7:6:1,3:2:0", 3, true},
        {"a shape of the board of 4", "8:1:0,0:1:0,0:1:0", 4, true},
        {"the same shape outside the pool of 3", "8:1:0,0:1:0,0:1:0", 3, false},
        {"a shape of the board of 5 only", "22:1:0,0:1:0,0:1:0", 4, false},
        {"the same shape on a board of 5", "22:1:0,0:1:0,0:1:0", 5, true},
        {"no such shape", "33:1:0,0:1:0,0:1:0", 5, false},
        {"nothing in a slot", "-1:0:0,0:1:0,0:1:0", 5, false},
        {"no board", "0:1:0,0:1:0,0:1:0", 0, false},
        {"empty", "", 3, false},
        {"two slots", "0:1:0,0:1:0", 3, false},
        {"four slots", "0:1:0,0:1:0,0:1:0,0:1:0", 3, false},
        {"colour 0", "0:0:0,0:1:0,0:1:0", 3, false},
        {"colour 7", "0:1:0,0:7:0,0:1:0", 3, false},
        {"used flag 2", "0:1:0,0:1:0,0:1:2", 3, false},
        {"used flag -1", "0:1:-1,0:1:0,0:1:0", 3, false},
        {"trailing junk in a slot", "0:1:0,0:1:0,0:1:0x", 3, false},
        {"trailing space", "0:1:0,0:1:0,0:1:0 ", 3, false},
        {"trailing slot of junk", "0:1:0,0:1:0,0:1:0,junk", 3, false},
        {"missing field", "0:1,0:1:0,0:1:0", 3, false},
        {"wrong separator", "0;1;0,0:1:0,0:1:0", 3, false},
        {"not numbers", "a:b:c,0:1:0,0:1:0", 3, false},
        {"all three used", "0:1:1,1:2:1,2:3:1", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        // These values differ from every slot in the texts, so a decoder that wrote slots before
        // it found the fault would be caught. In "0:1:0,0:1:0,0:1:0x", for example, the first two
        // slots are good and only the third is refused.
        s.offers = {{{5, 4, false}, {6, 4, false}, {7, 4, false}}};
        const auto before = s.offers;
        EXPECT_EQ(decodeOffers(c.text, c.size, s), c.ok) << c.text;
        if (!c.ok) expectSameOffers(s.offers, before);
    }
    Session s;
    // The loop checks only that good text is accepted. This reads one such text and compares what
    // ended up in the slots, including a used one in the middle.
    ASSERT_TRUE(decodeOffers("0:1:0,7:6:1,3:2:0", 3, s));
    expectSameOffers(s.offers, {{{0, 1, false}, {7, 6, true}, {3, 2, false}}});
}

}  // namespace
}  // namespace model
