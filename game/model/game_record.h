// A finished game written down so that anyone can play it again on the rules alone: the seed its
// shapes were dealt from, what the player owned, and every move in order. Replaying a record
// proves its score, which is what lets a leaderboard trust it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/xoshiro.h"
#include "game/model/session.h"

namespace model {

// A calendar day, UTC.
struct Day {
    int year = 1970, month = 1, day = 1;
    bool operator==(const Day&) const = default;
};
// "YYYY-MM-DD"; nothing for a text that is no real date (years 1970..9999).
std::optional<Day> parseDay(std::string_view text);
std::string dayText(const Day& d);
// The UTC day of a time in seconds since 1970.
Day dayOf(int64_t unixSeconds);
// Days since 1970-01-01: the day after d is daysSinceEpoch(d) + 1.
int64_t daysSinceEpoch(const Day& d);

// Seeds fit 53 bits so they stay exact as JSON numbers and in a browser's doubles.
constexpr uint64_t kMaxSeed = (uint64_t(1) << 53) - 1;

// The seed every player gets on a day: the first 8 bytes of SHA-256 of
// "zentrel-daily-YYYY-MM-DD", read big-endian, shifted right by 11 bits.
uint64_t dailySeed(const Day& d);

// The deal: its own xoshiro256** stream, seeded by the game's seed and drawn from only when
// shapes are dealt, so a seed deals the same shapes whatever else the game draws.
class DealStream {
  public:
    DealStream() { reseed(1); }
    explicit DealStream(uint64_t seed) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }
    // How many numbers were drawn since the seed: the stream is the seed and this count.
    uint64_t drawn() const { return drawn_; }
    void skip(uint64_t count);
    // Integer in [a, b); a when b <= a. The same rejection as the game's other stream.
    int range(int a, int b);

  private:
    uint64_t next();
    uint64_t seed_ = 1;
    uint64_t drawn_ = 0;
    common::Xoshiro256ss gen_;
};

// One slot's new offer on a board of size n: a shape of its pool, then a colour 1..6.
Offer dealOffer(DealStream& deal, int n);
// All three slots, first to last.
void dealAll(Session& s, DealStream& deal);

enum class GameEnd {
    Over,  // no offered shape fitted any face
    Quit,  // the player (or the developer key) ended it
};
const char* endName(GameEnd e);
std::optional<GameEnd> endNamed(std::string_view name);

enum class MoveKind { Drop, Hammer, Change, Double };
const char* moveName(MoveKind k);
std::optional<MoveKind> moveNamed(std::string_view name);

struct Move {
    MoveKind kind = MoveKind::Drop;
    int slot = 0;            // drop: 0..2
    std::vector<int> cells;  // drop: the cells it filled; hammer: the one cube struck
    bool operator==(const Move&) const = default;
};

struct Owned {
    int hammer = 0, change = 0, doubles = 0;
    bool operator==(const Owned&) const = default;
};

struct GameRecord {
    static constexpr int kFormat = 1;
    uint64_t seed = 0;
    Mode mode = Mode::Normal;
    std::optional<Day> day;  // a daily game's day
    int size = 3;            // the board's size at the start
    Owned owned;             // power-ups held at the start
    std::vector<Move> moves;
    int score = 0;
    int lines = 0;
    GameEnd end = GameEnd::Over;
    bool operator==(const GameRecord&) const = default;
};

// The record as one JSON object: "format", "seed", "mode", "day", "size", "owned", "moves",
// "score", "lines", "end".
std::string recordToJson(const GameRecord& r);

// The record so far as one line of text, kept with the saved game (the model reads no JSON),
// and back; nothing for a line that is not one.
std::string recordToLine(const GameRecord& r);
std::optional<GameRecord> recordFromLine(std::string_view line);

// A new game of a record's seed: its board and first three offers.
struct Start {
    Session session;
    DealStream deal;
};
Start startOf(uint64_t seed, Mode mode, int size);

// What a record's moves do, played on the rules alone.
struct Replayed {
    int score = 0;
    int lines = 0;
    bool over = false;  // no offered shape fits after the last move
    int badMove = -1;   // the first move the rules refuse, or -1
    std::string error;  // why the record does not hold; empty when it does
    bool ok() const { return error.empty(); }
};

// Plays one move on a game in progress; an empty text when the move was legal, else why not.
// `doubled` says whether this game's double was used already.
std::string playMove(Session& s, DealStream& deal, Owned& owned, bool& doubled, const Move& m,
                     int* lines);

// Plays the record from its start and checks its claims: the score, the lines and the end.
Replayed replay(const GameRecord& r);

// A resumed game's deal and lines so far: the record's moves replayed, when they lead to the
// saved game (board, offers, score); nothing when they do not, and the record is no proof.
struct Resumed {
    DealStream deal;
    int lines = 0;
};
std::optional<Resumed> resumeOf(const GameRecord& r, const Session& saved);

}  // namespace model
