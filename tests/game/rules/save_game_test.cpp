// The saved game: what a save and a reset store in each mode, the boards a save refuses, and the
// pause and quit handlers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/store.h"
#include "tests/game/rules/rules_board.h"

namespace rules_test {
namespace {

// A saved game of each mode as an earlier run left it, including cell keys of a bigger board.
void seedBothSavedGames() {
    // The two modes get different numbers (sizes 4 and 5, scores 77 and 88), so a write or a reset
    // that reaches the other mode's keys shows up as a wrong value.
    auto& p = engine::prefs();
    p.setInt("savedSize", 4);
    p.setFloat("lastScore", 77.0f);
    p.setInt("scoreLog", 1);
    p.setFloat("sessionTime", 10.0f);
    p.setInt("logSessionControl", 1);
    // 125 is 5 cubed, so the keys cover a size 5 board. Odd keys hold 1, which leaves a visible
    // pattern both inside and beyond the 64 cells of a size 4 board.
    for (int k = 0; k < 125; ++k) p.setInt(std::to_string(k), k % 2);
    p.setInt("savedSizeColor", 5);
    p.setFloat("lastScoreColor", 88.0f);
    for (int k = 0; k < 125; ++k) {
        p.setInt("c" + std::to_string(k), k % 3 == 0);
        p.setInt("cID" + std::to_string(k), k % 3 == 0 ? 2 : 0);
    }
    // Flushed here, so that a later check for pending changes speaks of the save or reset under
    // test and not of this seeding.
    p.save();
    // The run's own play time starts equal to the stored one. Tests can then tell which of the two
    // copies an operation set to zero.
    game::session().sessionTime = 10.0f;
}

using Snapshot = std::vector<std::pair<std::string, engine::StoreValue>>;

TEST(SaveGame, NormalSaveStoresTheBoardOfItsOwnSizeAndTheCounters) {
    RulesBoard b;
    seedBothSavedGames();
    b.build(4);
    // Index 0 is seeded with 0 and has to become 1, while free cells such as 1 and 3 are seeded
    // with 1 and have to become 0. 63 is the last cell of a size 4 board, so both ends of the
    // range are covered.
    const std::set<int> occupied = {0, 5, 21, 63};
    for (int k : occupied) b.place(k);
    b.session().score = 123.5f;
    b.session().scoreLog = 2;
    b.session().sessionTime = 42.5f;
    b.session().logSessionControl = 3;
    // The three patterns are shapes 1, 2 and 0 of the catalogue. No slot holds the shape of its
    // own number, so mixing up slot and shape would change the stored string.
    b.offer(0, "11");
    b.offer(1, "1-1");
    b.offer(2, "1");
    // Set after the offers are made, because offer() writes the used flag as false.
    b.session().offers[1].used = true;
    engine::clearLog();

    b.saver->SaveNow();

    auto& p = engine::prefs();
    EXPECT_FALSE(p.hasPendingChanges()) << "a save is flushed";
    EXPECT_EQ(engine::takeLogLines(), std::vector<std::string>{"SAVE NORMAL"});
    EXPECT_EQ(p.getInt("savedSize"), 4);
    // count() gives 1 or 0 for a set, which is exactly the value a cell key holds. Free cells are
    // checked as well, since a save must overwrite the 1 an earlier game left there.
    for (int k = 0; k < 64; ++k) EXPECT_EQ(p.getInt(std::to_string(k)), occupied.count(k)) << k;
    // Keys past the board are an earlier board's, and stay.
    for (int k = 64; k < 125; ++k) ASSERT_EQ(p.getInt(std::to_string(k)), k % 2) << k;
    EXPECT_EQ(p.getFloat("lastScore"), 123.5f);
    EXPECT_EQ(p.getInt("scoreLog"), 2);
    EXPECT_EQ(p.getFloat("sessionTime"), 42.5f);
    EXPECT_EQ(p.getInt("logSessionControl"), 3);
    // The colour game is another game.
    EXPECT_EQ(p.getInt("savedSizeColor"), 5);
    EXPECT_EQ(p.getInt("c3"), 1);
    // The offer as it stands, beside the board: shape:colour:used per slot.
    EXPECT_EQ(p.getString("savedSlots"), "1:1:0,2:1:1,0:1:0");
    EXPECT_EQ(p.getString("savedSlotsColor"), "");
}

// The seeded colour game has a cube of colour 2 in every third cell. The save therefore has to
// clear old cells such as 3 and 6 as well as write the new ones.
TEST(SaveGame, ColourSaveStoresOccupancyAndColourOfEveryCell) {
    RulesBoard b;
    seedBothSavedGames();
    b.build(5, true);
    b.place(0, 3);
    b.place(7, 6);
    b.place(124, 1);
    // Written straight to the model, so cell 9 is occupied there without a unit cube on show. Its
    // seeded keys are 1 and 2, and both are expected to end as 0.
    b.session().board.place(9, 0);  // a cube of no colour could never clear its line
    b.session().scoreRubic = 55.0f;
    engine::clearLog();

    b.saver->SaveNow();

    auto& p = engine::prefs();
    EXPECT_FALSE(p.hasPendingChanges());
    EXPECT_EQ(engine::takeLogLines(), std::vector<std::string>{"SAVE RUBIC"});
    EXPECT_EQ(p.getInt("savedSizeColor"), 5);
    EXPECT_EQ(p.getFloat("lastScoreColor"), 55.0f);
    // Cell 9 is left out on purpose: the loop below then expects it to be stored as free, although
    // the model has it occupied.
    const std::map<int, int> colours = {{0, 3}, {7, 6}, {124, 1}};
    for (int k = 0; k < 125; ++k) {
        const auto it = colours.find(k);
        const int colour = it == colours.end() ? 0 : it->second;
        EXPECT_EQ(p.getInt("c" + std::to_string(k)), colour > 0) << k;
        EXPECT_EQ(p.getInt("cID" + std::to_string(k)), colour) << k;
    }
    // The normal game is untouched, its play time too.
    EXPECT_EQ(p.getInt("savedSize"), 4);
    EXPECT_EQ(p.getFloat("lastScore"), 77.0f);
    EXPECT_EQ(p.getFloat("sessionTime"), 10.0f);
}

// Both games use cell 4, so the two sets of keys are told apart by their prefix alone: "4" for the
// normal game, "cID4" for the colour of the other.
TEST(SaveGame, BothModesKeepTheirOwnSavedGame) {
    RulesBoard b;
    b.build(3);
    b.place(4);
    b.saver->SaveNow();
    b.build(5, true);
    b.place(4, 2);
    b.saver->SaveNow();
    auto& p = engine::prefs();
    EXPECT_EQ(p.getInt("savedSize"), 3);
    EXPECT_EQ(p.getInt("savedSizeColor"), 5);
    EXPECT_EQ(p.getInt("4"), 1);
    EXPECT_EQ(p.getInt("cID4"), 2);
    // The reset follows the session's mode, which the second build left at colour, so the normal
    // game's size must survive it.
    b.saver->ResetNow();
    EXPECT_EQ(p.getInt("savedSize"), 3);
    EXPECT_EQ(p.getInt("savedSizeColor"), 0);
}

// One float field carries the expected value of integer and float keys alike; expectKeys picks the
// getter by the key's name.
struct KeyValue {
    const char* key;
    float value;
};

void expectKeys(const std::vector<KeyValue>& keys) {
    // A new key that is stored as a float has to be added to this set, or it is read with getInt.
    const std::set<std::string> floats = {"sessionTime", "lastScore", "lastScoreColor"};
    for (const KeyValue& kv : keys) {
        if (floats.count(kv.key))
            EXPECT_EQ(engine::prefs().getFloat(kv.key), kv.value) << kv.key;
        else
            EXPECT_EQ(engine::prefs().getInt(kv.key), int(kv.value)) << kv.key;
    }
}

// A reset of the normal game also zeroes scoreLog and logSessionControl, while a save on a
// finished game leaves both at 1. In colour mode the reset zeroes the play time in memory but the
// finished game's save keeps it at 10.
TEST(SaveGame, ResetAndGameOverSaveDiscardOnlyTheModesSavedGame) {
    const struct {
        const char* what;
        bool colour;
        bool gameOverSave;  // SaveNow on a finished game, else ResetNow
        std::vector<KeyValue> after;
        float sessionTimeInMemory;
    } cases[] = {
        {"normal reset",
         false,
         false,
         {{"savedSize", 0},
          {"lastScore", 0},
          {"scoreLog", 0},
          {"logSessionControl", 0},
          {"sessionTime", 0},
          {"savedSizeColor", 5},
          {"lastScoreColor", 88}},
         0},
        // The stored play time is the normal game's: a colour reset leaves it.
        {"colour reset",
         true,
         false,
         {{"savedSizeColor", 0},
          {"lastScoreColor", 0},
          {"sessionTime", 10},
          {"savedSize", 4},
          {"lastScore", 77},
          {"scoreLog", 1},
          {"logSessionControl", 1}},
         0},
        {"normal save after game over",
         false,
         true,
         {{"savedSize", 0},
          {"lastScore", 0},
          {"sessionTime", 0},
          {"scoreLog", 1},
          {"logSessionControl", 1},
          {"savedSizeColor", 5}},
         0},
        {"colour save after game over",
         true,
         true,
         {{"savedSizeColor", 0},
          {"lastScoreColor", 0},
          {"sessionTime", 10},
          {"savedSize", 4},
          {"lastScore", 77}},
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RulesBoard b;
        seedBothSavedGames();
        // Set by hand because build() is not called in this test, and build() is what otherwise
        // chooses the mode.
        b.session().mode = c.colour ? model::Mode::Colour : model::Mode::Normal;
        engine::clearLog();
        // No board at all: a finished game is discarded whatever the board is doing.
        if (c.gameOverSave) {
            b.session().gameover = true;
            b.saver->SaveNow();
            EXPECT_EQ(engine::takeLogLines(), std::vector<std::string>{"ALLREADY GAMEOVER"});
        } else {
            b.saver->ResetNow();
            EXPECT_TRUE(engine::takeLogLines().empty());
        }
        EXPECT_FALSE(engine::prefs().hasPendingChanges());
        expectKeys(c.after);
        EXPECT_EQ(b.session().sessionTime, c.sessionTimeInMemory);
        // Cell keys stay; the size key alone marks the game absent.
        EXPECT_EQ(engine::prefs().getInt("1"), 1);
        // Both cell keys were seeded with a value other than 0, so a discard that wiped the cells
        // would be noticed.
        EXPECT_EQ(engine::prefs().getInt("cID3"), 2);
    }
}

// Each row fails one condition of a save. Size 2 has its cells on show, so the size alone is the
// reason there; size 3 is a proper size, so the missing cells are.
TEST(SaveGame, NoBoardOfAGameLeavesTheSavedGameUntouched) {
    const struct {
        const char* what;
        bool colour;
        int size;        // of the session's board
        bool showCells;  // the builder shows it
    } cases[] = {
        {"no board in this run", false, 0, false},
        {"no board in this run, colour", true, 0, false},
        {"a board of no game size", false, 2, true},
        {"nothing shown yet", false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RulesBoard b;
        seedBothSavedGames();
        b.session().mode = c.colour ? model::Mode::Colour : model::Mode::Normal;
        b.session().board = model::Board(c.size);
        if (c.showCells) b.showCells(c.size);
        // The whole store is compared, so a key that was added, changed or removed would fail the
        // test, whichever it is.
        const Snapshot before = engine::prefs().all();
        engine::clearLog();
        b.saver->SaveNow();
        EXPECT_EQ(engine::prefs().all(), before);
        EXPECT_TRUE(engine::takeLogLines().empty());
    }
}

// Every drop that leaves a move is kept: the end check's outcome reaches the writer as an event.
TEST(SaveGame, PassedEndCheckSavesAndGameOverDiscards) {
    for (bool over : {false, true}) {
        SCOPED_TRACE(over ? "no shape fits" : "a shape fits");
        RulesBoard b;
        b.build(3);
        // All slots are emptied first. The single cube "1" then fits any free cell of the board,
        // so that one offer decides whether the game goes on.
        b.offerNothing();
        if (!over) b.offer(0, "1");
        b.place(4);
        // Lets the discard be seen as 3 turning into 0. In the other row the size is 3 either way,
        // so cell key 4 and the log line prove the save.
        engine::prefs().setInt("savedSize", 3);
        b.pass();
        // The end check waits 0.3 seconds after the pass; the rest leaves frames for its outcome
        // to be delivered to the writer.
        b.h.seconds(0.35);
        EXPECT_EQ(engine::prefs().getInt("savedSize"), over ? 0 : 3);
        EXPECT_EQ(engine::prefs().getInt("4"), over ? 0 : 1);
        EXPECT_EQ(engine::logContains("SAVE NORMAL"), !over);
    }
}

TEST(SaveGame, PauseSavesOnlyWhileTheWriterIsEnabled) {
    RulesBoard b;
    b.build(3);
    b.place(2);
    engine::clearLog();

    // A disabled writer must ignore the pause as well as the return from it, so no size key may
    // appear.
    b.saver->setEnabled(false);
    b.h.engine.pauseApp(true);
    b.h.engine.pauseApp(false);
    EXPECT_TRUE(engine::takeLogLines().empty());
    EXPECT_FALSE(engine::prefs().hasKey("savedSize"));

    b.saver->setEnabled(true);
    b.h.engine.pauseApp(true);
    EXPECT_EQ(engine::takeLogLines(), (std::vector<std::string>{"SAVING PAUSE", "SAVE NORMAL"}));
    EXPECT_EQ(engine::prefs().getInt("2"), 1);
    b.h.engine.pauseApp(false);
    EXPECT_TRUE(engine::takeLogLines().empty()) << "coming back saves nothing";
}

TEST(SaveGame, PauseOnTheGameOverScreenLeavesNoSavedGame) {
    RulesBoard b;
    b.build(3);
    // Stands for a game saved before the end, so that the discard has something to remove.
    engine::prefs().setInt("savedSize", 3);
    b.session().gameover = true;
    engine::clearLog();
    b.h.engine.pauseApp(true);
    EXPECT_EQ(engine::takeLogLines(),
              (std::vector<std::string>{"SAVING PAUSE", "ALLREADY GAMEOVER"}));
    EXPECT_EQ(engine::prefs().getInt("savedSize"), 0);
}

TEST(SaveGame, QuitSavesThenReportsTheQuit) {
    for (bool board : {true, false}) {
        SCOPED_TRACE(board ? "during a game" : "before any game");
        RulesBoard b;
        if (board) {
            b.build(3);
            b.place(1);
        }
        engine::clearLog();
        b.h.engine.quitApp();
        EXPECT_EQ(engine::prefs().getInt("savedSize"), board ? 3 : 0);
        EXPECT_EQ(engine::prefs().hasKey("1"), board);
        EXPECT_EQ(engine::logContains("SAVE NORMAL"), board);
        // The quit is reported in both rows: having no board to save does not hold the event back.
        // takeEvents delivers what is queued itself, so no frame has to run after the quit.
        EXPECT_EQ(RulesBoard::takeEvents(), std::vector<std::string>{"application_quit"});
    }
}

}  // namespace
}  // namespace rules_test
