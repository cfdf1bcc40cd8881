/*
 * Checks the chain from a seed to a proven game: hashing, the day's seed, dates, the deal, replay
 * and the JSON text of a record. playFirstFit plays through startOf and playMove and notes moves,
 * score, lines and end; replay then has to reach the same result from the record alone. The
 * refusal tests start from such an honest record, alter it, and expect replay to give the index of
 * the illegal move, or -1 when no single move is to blame. The hash and date tests compare with
 * fixed answers and need no game.
 */
#include "game/model/game_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/model/rules.h"
#include "game/model/sha256.h"

using namespace model;

namespace {

// Two lower-case digits a byte, zero-padded, so a byte of 5 gives "05" and the text lines up with
// the published digests.
std::string hex(const Digest& d) {
    std::string s;
    // Two digits and the terminating zero that snprintf writes.
    char b[3];
    for (uint8_t v : d) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

// A player of the rules alone: the first drop that lands, slot by slot and face by face, and
// now and then a change while one is owned. Returns the game as a record.
GameRecord playFirstFit(uint64_t seed, Mode mode, Owned owned, size_t maxMoves = 400) {
    // The starting counts go into the record before play, because a replay has to begin with what
    // the player owned at the start.
    GameRecord r;
    r.seed = seed;
    r.mode = mode;
    r.size = mode == Mode::Colour ? 5 : 3;
    r.owned = owned;
    Start st = startOf(seed, mode, r.size);
    Session& s = st.session;
    bool doubled = false;
    int lines = 0;
    while (r.moves.size() < maxMoves) {
        Move next;
        bool found = false;
        // Tries a change at move counts 3, 10, 17 and so on. The change is itself recorded, which
        // moves the count on, so the next round looks for a drop again.
        if (owned.change > 0 && r.moves.size() % 7 == 3) {
            next = {MoveKind::Change, 0, {}};
            found = true;
        }
        // Found stands in all the loop conditions, so the first fitting placement ends the whole
        // search. The same seed therefore gives the same game on each run.
        for (int slot = 0; slot < 3 && !found; ++slot) {
            const Offer& o = s.offers[static_cast<size_t>(slot)];
            if (!o.offered()) continue;
            for (int face = 1; face <= 6 && !found; ++face) {
                // In a colour game a shape may go only on the face of its own colour, so the other
                // five faces are passed over.
                if (s.colour() && face != o.colorId) continue;
                for (const CellSet& p : placementsOf(s.size(), o.shape, face)) {
                    if (p.intersects(s.board.cells())) continue;
                    next = {MoveKind::Drop, slot, {}};
                    p.forEach([&](int k) { next.cells.push_back(k); });
                    found = true;
                    break;
                }
            }
        }
        if (!found) break;
        // An empty string means the move was accepted. The rules add cleared lines to the counter
        // handed in.
        EXPECT_EQ(playMove(s, st.deal, owned, doubled, next, &lines), "");
        r.moves.push_back(next);
        if (!anyOfferFits(s)) break;
    }
    r.score = static_cast<int>(s.modeScore());
    r.lines = lines;
    // The loop stops at the move limit or when nothing fits. If an offer still fits, the limit
    // ended the game, and that counts as quitting.
    r.end = anyOfferFits(s) ? GameEnd::Quit : GameEnd::Over;
    return r;
}

// The session after the record's first `count` moves.
Session after(const GameRecord& r, size_t count) {
    // Plays from a fresh start on copies, so the record stays as it was. The count must not exceed
    // the number of recorded moves, and results are not looked at, so pass an honest record.
    Start st = startOf(r.seed, r.mode, r.size);
    Owned owned = r.owned;
    bool doubled = false;
    for (size_t i = 0; i < count; ++i)
        playMove(st.session, st.deal, owned, doubled, r.moves[i], nullptr);
    return st.session;
}

}  // namespace

// Padding adds one byte and an 8-byte length: 55 + 1 + 8 is exactly one block of 64, while 56
// bytes spill into a second. 64 bytes fill a block and leave the padding a block of its own; a
// million bytes are 15625 full blocks before the padding.
TEST(Sha256, StandardVectors) {
    const struct {
        std::string in;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // Around the block edge: the length then fits the last block, only just, or not.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(sha256(c.in)), c.digest) << "input of " << c.in.size() << " bytes";
}

TEST(DailySeed, IsTheDocumentedFunctionOfTheDay) {
    // Worked out apart from the game (Python's hashlib) from "zentrel-daily-YYYY-MM-DD".
    const struct {
        const char* day;
        uint64_t seed;
    } cases[] = {
        {"2027-01-04", 465069010623732ULL},
        {"2026-12-31", 2490260174037439ULL},
        {"1970-01-01", 8497252240905614ULL},
    };
    for (const auto& c : cases) {
        // Checked with ASSERT before use, since reading an empty optional is undefined.
        const auto d = parseDay(c.day);
        ASSERT_TRUE(d) << c.day;
        EXPECT_EQ(dailySeed(*d), c.seed) << c.day;
        // A day's seed has to pass the same upper limit replay sets for all seeds, or a daily game
        // could not be proven.
        EXPECT_LE(dailySeed(*d), kMaxSeed);
    }
}

// The leap-day cases cover the century rule: 2000 divides by 400 and has a February 29, 2100 does
// not. The rest show that the form is exact: two-digit months, dashes, no sign and nothing after
// the day.
TEST(Days, ParseOnlyRealDates) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"2027-01-04", true},   {"2024-02-29", true},  {"2000-02-29", true},
        {"1900-02-28", false},  // before the epoch
        {"2023-02-29", false},  {"2100-02-29", false}, {"2027-13-01", false},
        {"2027-00-10", false},  {"2027-04-31", false}, {"2027-1-04", false},
        {"2027-01-04 ", false}, {"", false},           {"2027/01/04", false},
        {"+027-01-04", false},
    };
    for (const auto& c : cases) {
        const auto d = parseDay(c.text);
        EXPECT_EQ(d.has_value(), c.ok) << '"' << c.text << '"';
        if (d) {
            // An accepted date must be written back just as it was read, so text and Day stand for
            // each other one to one.
            EXPECT_EQ(dayText(*d), c.text);
        }
    }
}

TEST(Days, UtcDayOfATimeAndTheDayAfter) {
    EXPECT_EQ(dayText(dayOf(0)), "1970-01-01");
    EXPECT_EQ(dayText(dayOf(86399)), "1970-01-01");
    EXPECT_EQ(dayText(dayOf(86400)), "1970-01-02");
    EXPECT_EQ(dayText(dayOf(1799020800)), "2027-01-04");  // midnight UTC
    EXPECT_EQ(dayText(dayOf(1799020799)), "2027-01-03");
    EXPECT_EQ(dayText(dayOf(951782400)), "2000-02-29");
    // Covers 1600 years of 365 days. Each step is 37 days and 1234 seconds, so both the date and
    // the time of day shift. The LL keeps the bound, about 50 billion seconds, from overflowing an
    // int.
    for (int64_t t = 0; t < 4LL * 400 * 86400 * 365; t += 86400 * 37 + 1234) {
        const Day d = dayOf(t);
        // Times here start at 0, so integer division rounds down to the whole days passed.
        EXPECT_EQ(daysSinceEpoch(d), t / 86400) << dayText(d);
    }
}

TEST(Deal, ASeedDealsTheSameShapesAndOthersOthers) {
    const Start a = startOf(42, Mode::Normal, 3), b = startOf(42, Mode::Normal, 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.session.offers[i].shape, b.session.offers[i].shape);
        EXPECT_EQ(a.session.offers[i].colorId, b.session.offers[i].colorId);
    }
    // Over many seeds the deals differ, and stay inside the pool of the board's size.
    int differ = 0;
    for (uint64_t seed = 0; seed < 50; ++seed) {
        const Start s = startOf(seed, Mode::Normal, 3);
        for (const Offer& o : s.session.offers) {
            EXPECT_GE(o.shape, 0);
            EXPECT_LE(o.shape, 7);
            EXPECT_GE(o.colorId, 1);
            EXPECT_LE(o.colorId, 6);
            EXPECT_FALSE(o.used);
        }
        // Adds 1 when the first shape differs from that of seed 42. Seed 42 is among the fifty and
        // adds nothing, so the count can reach 49 at most.
        differ += s.session.offers[0].shape != a.session.offers[0].shape;
    }
    EXPECT_GT(differ, 10);
}

TEST(Deal, AStreamIsItsSeedAndHowManyWereDrawn) {
    DealStream a(9);
    for (int i = 0; i < 17; ++i) a.range(0, 7);
    DealStream b(9);
    // Skips by what the first stream reports, not by a literal 17, so the test holds however many
    // draws one range call takes.
    b.skip(a.drawn());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST(Replay, HonestGamesHoldTheirScoreLinesAndEnd) {
    const struct {
        const char* name;
        uint64_t seed;
        Mode mode;
        Owned owned;
    } cases[] = {
        {"normal", 1, Mode::Normal, {}},
        {"normal, another seed", 77, Mode::Normal, {}},
        {"normal with changes", 5, Mode::Normal, {0, 3, 0}},
        {"colour", 3, Mode::Colour, {}},
        {"largest seed", kMaxSeed, Mode::Normal, {}},
    };
    for (const auto& c : cases) {
        const GameRecord r = playFirstFit(c.seed, c.mode, c.owned);
        // A record without moves would prove nothing about playing, so it must not pass unnoticed.
        ASSERT_FALSE(r.moves.empty()) << c.name;
        const Replayed p = replay(r);
        EXPECT_TRUE(p.ok()) << c.name << ": " << p.error;
        EXPECT_EQ(p.score, r.score) << c.name;
        EXPECT_EQ(p.lines, r.lines) << c.name;
        EXPECT_EQ(p.badMove, -1) << c.name;
    }
    // The first-fit player clears lines and grows the board: the game is worth proving.
    const GameRecord r = playFirstFit(1, Mode::Normal, {});
    // The refusal tests below reuse this seed 1 game and depend on it ending with no offer that
    // fits.
    EXPECT_GT(r.lines, 0);
    EXPECT_EQ(r.end, GameEnd::Over);
}

// Using the double is a move of its own, put before the first drop. A plain game of 4 lines must
// gain at least 12 points, one of 25 lines at least 30, as only ten count.
TEST(Replay, TheDoubleScoresTheNextTenLinesTwice) {
    GameRecord plain = playFirstFit(1, Mode::Normal, {});
    ASSERT_GT(plain.lines, 0);
    GameRecord doubled = plain;
    doubled.owned.doubles = 1;
    doubled.moves.insert(doubled.moves.begin(), Move{MoveKind::Double, 0, {}});
    // The record still claims the plain score here, yet the replay reports the score it reached.
    // That figure is then written into the record, which must hold.
    const Replayed p = replay(doubled);
    EXPECT_EQ(p.lines, plain.lines);
    // Every line scores at least 3, so ten doubled lines (or all, when fewer) add that again.
    EXPECT_GE(p.score, plain.score + 3 * std::min(plain.lines, 10)) << p.error;
    doubled.score = p.score;
    EXPECT_TRUE(replay(doubled).ok()) << replay(doubled).error;
}

TEST(Replay, ForgedRecordsAreRefusedAtTheirFirstIllegalMove) {
    const GameRecord honest = playFirstFit(1, Mode::Normal, {});
    // The changes below reach into the first few moves, so a very short game would put them out of
    // range.
    ASSERT_GT(honest.moves.size(), 6u);
    ASSERT_TRUE(replay(honest).ok());

    // A move onto a cube: the first drop's cells, while they still stand, taken again.
    GameRecord onFull = honest;
    // The first drop may have cleared a line, so its cells are looked up on the board after it;
    // one that is still occupied is needed.
    const Session afterOne = after(honest, 1);
    int taken = -1;
    for (int k : honest.moves[0].cells)
        if (afterOne.board.occupied(k)) taken = k;
    ASSERT_GE(taken, 0);
    onFull.moves[1].cells[0] = taken;

    // A shape never dealt: one cube where the slot offers three (or the reverse).
    GameRecord notDealt = honest;
    // Makes the cell count differ from the dealt shape: three cells become one, and one cell
    // becomes none and then the pair 0 and 1.
    notDealt.moves[2].cells.resize(notDealt.moves[2].cells.size() == 1 ? 0 : 1);
    if (notDealt.moves[2].cells.empty()) notDealt.moves[2].cells = {0, 1};

    // The same slot twice before the refill.
    GameRecord slotTwice = honest;
    slotTwice.moves[1].slot = slotTwice.moves[0].slot;

    GameRecord hammerNotOwned = honest;
    // Inserted at index 1, after the drop that put down the cube it aims at, so what is missing is
    // ownership and not a target.
    hammerNotOwned.moves.insert(hammerNotOwned.moves.begin() + 1,
                                Move{MoveKind::Hammer, 0, {honest.moves[0].cells[0]}});
    GameRecord changeNotOwned = honest;
    changeNotOwned.moves.insert(changeNotOwned.moves.begin() + 3, Move{MoveKind::Change, 0, {}});
    GameRecord doubleTwice = honest;
    // Two are owned, so the second is refused by the limit of one a game and not for lack of
    // stock.
    doubleTwice.owned.doubles = 2;
    doubleTwice.moves.insert(doubleTwice.moves.begin(), 2, Move{MoveKind::Double, 0, {}});

    GameRecord hammerOnNothing = honest;
    // One hammer is owned, so the refusal must come from the board, which is still empty before
    // the first move.
    hammerOnNothing.owned.hammer = 1;
    hammerOnNothing.moves.insert(hammerOnNothing.moves.begin(), Move{MoveKind::Hammer, 0, {4}});

    GameRecord scoreRaised = honest;
    scoreRaised.score += 3;
    GameRecord linesRaised = honest;
    linesRaised.lines += 1;
    GameRecord notOver = honest;
    notOver.end = GameEnd::Quit;
    GameRecord endedEarly = honest;
    // Three moves are legal but the claimed score and lines belong to the full game. Both are
    // taken from a replay, which leaves the record honest as a quit game.
    endedEarly.moves.resize(3);
    endedEarly.end = GameEnd::Quit;
    {
        const Replayed p = replay(endedEarly);
        endedEarly.score = p.score;
        endedEarly.lines = p.lines;
    }

    // A move after the end: the last drop played again once nothing fits.
    GameRecord afterEnd = honest;
    // The added move gets the index that equals the honest move count: after 60 moves, numbered 0
    // to 59, it is number 60.
    afterEnd.moves.push_back(honest.moves.back());

    GameRecord seedTooLarge = honest;
    seedTooLarge.seed = kMaxSeed + 1;
    GameRecord colourAtThree = honest;
    colourAtThree.mode = Mode::Colour;
    GameRecord sizeSix = honest;
    sizeSix.size = 6;
    GameRecord negativeOwned = honest;
    negativeOwned.owned.change = -1;

    const Day day{2027, 1, 4};
    GameRecord dailyWrongSeed = honest;
    // The honest game was dealt from seed 1, which is not the seed of this day.
    dailyWrongSeed.day = day;
    GameRecord dailyPowerup = playFirstFit(dailySeed(day), Mode::Normal, {});
    dailyPowerup.day = day;
    // The daily game must hold before the double goes in; otherwise the refusal could have another
    // cause.
    ASSERT_TRUE(replay(dailyPowerup).ok()) << replay(dailyPowerup).error;
    // Owning the double leaves the daily rule as the reason to refuse it.
    dailyPowerup.owned.doubles = 1;
    dailyPowerup.moves.insert(dailyPowerup.moves.begin() + 2, Move{MoveKind::Double, 0, {}});

    const int last = static_cast<int>(honest.moves.size());
    const struct {
        const char* name;
        // A reference, so each record has to outlive the table.
        const GameRecord& record;
        int badMove;
        // Part of the error text, which shows that the record failed for the intended reason and
        // not by another check.
        const char* says;
    } cases[] = {
        {"a move onto a full cell", onFull, 1, "taken"},
        {"a shape never dealt", notDealt, 2, "no drop of the shape"},
        {"a slot used twice", slotTwice, 1, "nothing is offered"},
        {"a hammer not owned", hammerNotOwned, 1, "no hammer owned"},
        {"a change not owned", changeNotOwned, 3, "no change owned"},
        {"two doubles in a game", doubleTwice, 1, "second double"},
        {"a hammer on an empty cell", hammerOnNothing, 0, "struck no cube"},
        {"a score that does not match", scoreRaised, -1, "score"},
        {"lines that do not match", linesRaised, -1, "lines"},
        {"an end that was no quit", notOver, -1, "is over"},
        {"a quit game claimed over",
         [&]() -> const GameRecord& {
             // The table keeps only a reference, so the altered copy is static; a plain local
             // would be gone once the lambda returns.
             static GameRecord g;
             g = endedEarly;
             g.end = GameEnd::Over;
             return g;
         }(),
         -1, "not over"},
        {"a move after the end", afterEnd, last, "after the end"},
        {"a seed beyond 53 bits", seedTooLarge, -1, "seed"},
        {"a colour game at size 3", colourAtThree, -1, "size 3"},
        {"a board of size 6", sizeSix, -1, "size 6"},
        {"a count below 0", negativeOwned, -1, "below 0"},
        {"a daily game of another seed", dailyWrongSeed, -1, "the day's"},
        {"a power-up in a daily game", dailyPowerup, 2, "no power-ups"},
    };
    for (const auto& c : cases) {
        const Replayed p = replay(c.record);
        EXPECT_FALSE(p.ok()) << c.name;
        EXPECT_EQ(p.badMove, c.badMove) << c.name << ": " << p.error;
        EXPECT_NE(p.error.find(c.says), std::string::npos) << c.name << ": " << p.error;
    }
    // The quit game itself holds.
    EXPECT_TRUE(replay(endedEarly).ok()) << replay(endedEarly).error;
}

// The whole text is compared, so field order and spacing count too. A move writes just what its
// kind needs: slot and cells for a drop, one cell for a hammer, nothing more for a change or a
// double.
TEST(RecordJson, WritesEveryFieldInOneObject) {
    GameRecord r;
    // The largest seed is 2 to the power 53, less 1. A double holds whole numbers exactly up to
    // there, so JSON readers that use doubles do not round it.
    r.seed = kMaxSeed;
    r.mode = Mode::Colour;
    r.size = 5;
    r.day = Day{2027, 1, 4};
    r.owned = {1, 2, 3};
    r.moves = {{MoveKind::Drop, 2, {3, 4}},
               {MoveKind::Hammer, 0, {7}},
               {MoveKind::Change, 0, {}},
               {MoveKind::Double, 0, {}}};
    r.score = 412;
    r.lines = 31;
    r.end = GameEnd::Quit;
    EXPECT_EQ(recordToJson(r),
              "{\"format\":1,\"seed\":9007199254740991,\"mode\":\"colour\",\"day\":\"2027-01-04\","
              "\"size\":5,\"owned\":{\"hammer\":1,\"change\":2,\"double\":3},\"moves\":["
              "{\"move\":\"drop\",\"slot\":2,\"cells\":[3,4]},{\"move\":\"hammer\",\"cell\":7},"
              "{\"move\":\"change\"},{\"move\":\"double\"}],\"score\":412,\"lines\":31,"
              "\"end\":\"quit\"}");
    // A game that belongs to no day keeps the key and writes null.
    GameRecord none;
    EXPECT_NE(recordToJson(none).find("\"day\":null"), std::string::npos);
}
