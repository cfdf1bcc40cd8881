// The server's rules on a real SQLite store, with a stand-in for the replay: a record here claims
// its own score, or carries the reason a real replay would give for refusing it.
#include "server/service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pqxx/pqxx>

#include "game/model/online.h"
#include "game/model/rules.h"
#include "server/verify.h"
#include "tests/temp_dir.h"

namespace {

using nlohmann::json;
using server::Reply;

constexpr int64_t kDayMs = 86400000;
// 2027-01-04T12:00:00Z
constexpr int64_t kNoon = 1799064000000;

// SQLite in a folder of the test's own, or, with ZENTREL_TEST_POSTGRES set (tests/server/
// pg_cluster.py sets it), that database emptied first: every test runs on either backend.
std::unique_ptr<server::GameStore> openTestStore(const testing_support::TempDir& dir,
                                                 bool empty = true) {
    // The variable is read on each call, so the same tests run unchanged on either backend.
    const char* pg = std::getenv("ZENTREL_TEST_POSTGRES");
    if (!pg) return server::openSqliteStore((dir.path() / "games.db").string());
    // A test that reopens its store passes false, or the games it wants to find again would be
    // dropped. SQLite needs no such step, since its file lies in the test's own new folder.
    if (empty) {
        pqxx::connection c(pg);
        pqxx::work w(c);
        w.exec("DROP TABLE IF EXISTS games, schema_version");
        // A pqxx transaction that is destroyed without a commit is rolled back, so without this
        // line the old tables would stay.
        w.commit();
    }
    return server::openStore(pg, 4);
}

// A service over a real store, with the replay, the day's seed and the clock supplied by the test.
// Members are destroyed in reverse order: the service goes before the store whose raw pointer it
// holds, and the store before the folder its file is in. The clock captures this, which holds
// because the TempDir member makes a Fixture impossible to copy or move.
struct Fixture {
    explicit Fixture(server::Limits limits = {}) {
        store = openTestStore(dir);
        // The clock reads now at the time of the call, so a test moves time by assigning f.now,
        // with no need to build a new service.
        service = std::make_unique<server::Service>(
            server::ServiceDeps{
                store.get(),
                [](const json& record) {
                    server::Replayed r;
                    // A non-empty error is how a replay refuses a record. A test puts its chosen
                    // reason under "forged" and expects it back in the reply.
                    if (record.contains("forged")) r.error = record["forged"].get<std::string>();
                    r.score = record.value("score", 0);
                    r.lines = record.value("lines", 0);
                    return r;
                },
                [](const std::string& day) { return std::hash<std::string>()(day) >> 11; },
                [this] { return now; }},
            limits);
    }
    // Must stay the same formula as the seed function given to the service, or every daily game
    // built here would be refused for its seed. The shift leaves 53 bits of a 64-bit hash.
    static uint64_t seedOf(const std::string& day) { return std::hash<std::string>()(day) >> 11; }

    // Seed, mode, day and score go into both the body and its record, so the two agree until a
    // test changes one side. A null day means a game that is no daily one, with the fixed seed
    // 12345.
    static json game(const std::string& player, int64_t score, json day = nullptr,
                     std::string mode = "normal") {
        uint64_t seed = day.is_null() ? 12345 : seedOf(day.get<std::string>());
        json record{{"format", 1}, {"seed", seed},           {"mode", mode},
                    {"day", day},  {"moves", json::array()}, {"score", score},
                    {"lines", 3},  {"end", "over"}};
        return {{"player", player}, {"name", "Ann"},    {"mode", mode},  {"day", day},
                {"seed", seed},     {"record", record}, {"score", score}};
    }
    Reply send(const json& body) { return service->submit(body.dump(), "127.0.0.1"); }

    testing_support::TempDir dir{"zentrel-server-test"};
    std::unique_ptr<server::GameStore> store;
    std::unique_ptr<server::Service> service;
    int64_t now = kNoon;
};

// A reply without an error gives an empty string, so tests can search the result whatever the
// status.
std::string errorOf(const Reply& r) {
    return r.body.value("error", "");
}

TEST(ServerSubmit, BodiesThatAreRefusedAndWhy) {
    struct Case {
        const char* what;
        // Edits a body that would otherwise be accepted, so the one change is what decides the
        // reply.
        std::function<void(json&)> change;
        int status;
        const char* error;  // a part of the reason
    };
    const Case cases[] = {
        {"a good game", [](json&) {}, 201, ""},
        {"no player", [](json& b) { b.erase("player"); }, 400, "player"},
        {"a player with a space", [](json& b) { b["player"] = "a b"; }, 400, "player"},
        {"a numeric player", [](json& b) { b["player"] = 77; }, 201, ""},
        {"no name", [](json& b) { b.erase("name"); }, 400, "name"},
        {"an empty name", [](json& b) { b["name"] = ""; }, 400, "name"},
        {"a blank name", [](json& b) { b["name"] = "   "; }, 400, "name"},
        {"21 characters", [](json& b) { b["name"] = std::string(21, 'a'); }, 400, "name"},
        {"20 two-byte characters",
         [](json& b) {
             // Twenty characters but 40 bytes in UTF-8. Taken here while 21 plain letters are
             // refused, it shows that the limit counts characters and not bytes.
             b["name"] =
                 "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                 "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
         },
         201, ""},
        {"a newline in the name", [](json& b) { b["name"] = "An\nn"; }, 400, "name"},
        {"a name that is a number", [](json& b) { b["name"] = 5; }, 400, "name"},
        {"mode hard", [](json& b) { b["mode"] = "hard"; }, 400, "mode"},
        {"a day that is no day", [](json& b) { b["day"] = "2027-02-29"; }, 400, "day"},
        {"a negative seed", [](json& b) { b["seed"] = -1; }, 400, "seed"},
        {"a seed as text", [](json& b) { b["seed"] = "12345"; }, 400, "seed"},
        {"a fractional score", [](json& b) { b["score"] = 1.5; }, 400, "score"},
        {"no record", [](json& b) { b.erase("record"); }, 400, "record"},
        {"a record that is text", [](json& b) { b["record"] = "moves"; }, 400, "record"},
        {"a record sent as its JSON text", [](json& b) { b["record"] = b["record"].dump(); }, 201,
         ""},
        {"a claimed score the record does not give", [](json& b) { b["score"] = 41; }, 422,
         "scores 40"},
        {"the record of another seed", [](json& b) { b["record"]["seed"] = 1; }, 422, "seed"},
        {"the record of another mode", [](json& b) { b["record"]["mode"] = "colour"; }, 422,
         "mode"},
        {"a record the replay refuses",
         [](json& b) { b["record"]["forged"] = "move 3: cell 7 is full"; }, 422, "move 3: cell 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture per case keeps the store empty, which both the rank of 1 and the empty
        // board below depend on.
        Fixture f;
        json body = Fixture::game("p1", 40);
        c.change(body);
        Reply r = f.send(body);
        EXPECT_EQ(r.status, c.status) << r.body.dump();
        // Searching for an empty string succeeds at position 0, so rows that expect success pass
        // this check without an error text.
        EXPECT_NE(errorOf(r).find(c.error), std::string::npos) << r.body.dump();
        if (c.status == 201) {
            EXPECT_EQ(r.body["score"], 40);
            EXPECT_EQ(r.body["rank"], 1);
        } else {
            // A refusal must leave no trace: the all-time board is read from the store itself,
            // past the service.
            EXPECT_TRUE(f.store->board(std::nullopt, "normal", 100).empty()) << "stored anyway";
        }
    }
}

TEST(ServerSubmit, TextThatIsNotAnObjectIs400) {
    Fixture f;
    for (const char* body : {"", "{", "[1,2]", "\"game\"", "{\"player\":\"p\",}"})
        EXPECT_EQ(f.service->submit(body, "a").status, 400) << body;
    // The text is no JSON either, so the 413 shows that the length decides before the content
    // does.
    EXPECT_EQ(f.service->submit(std::string(server::kMaxBody + 1, ' '), "a").status, 413);
}

TEST(ServerSubmit, TheDailyRule) {
    struct Case {
        const char* what;
        int64_t sentAt;  // after 2027-01-04T12:00Z
        const char* day;
        std::function<void(json&)> change;
        int status;
        const char* error;
    };
    // From noon, half a day reaches midnight and a whole day more reaches the end of 5 January;
    // minus 1 ms is the last moment a game of the 4th is taken. The "two days on" row adds that
    // millisecond back and is refused.
    const int64_t endOfNextDay = kDayMs + kDayMs / 2 - 1;  // 2027-01-05T23:59:59.999Z
    const Case cases[] = {
        {"on its day", 0, "2027-01-04", [](json&) {}, 201, ""},
        {"on the next day, to its end", endOfNextDay, "2027-01-04", [](json&) {}, 201, ""},
        {"two days on", endOfNextDay + 1, "2027-01-04", [](json&) {}, 422, "closed"},
        {"before its day", 0, "2027-01-05", [](json&) {}, 422, "not begun"},
        {"another seed", 0, "2027-01-04",
         [](json& b) {
             // The seed is changed in both places. With one alone, the mismatch between body and
             // record could be the reason for the refusal, and not the day's rule.
             b["seed"] = 99;
             b["record"]["seed"] = 99;
         },
         422, "day's seed"},
        {"in colour", 0, "2027-01-04",
         [](json& b) {
             // Changed on both sides for the same reason as the seed above.
             b["mode"] = "colour";
             b["record"]["mode"] = "colour";
         },
         422, "normal mode"},
        {"a record of another day", 0, "2027-01-04",
         [](json& b) { b["record"]["day"] = "2027-01-03"; }, 422, "day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // Set before the game is sent, as the service asks the clock while it handles the
        // submission.
        f.now = kNoon + c.sentAt;
        json body = Fixture::game("p1", 40, c.day);
        c.change(body);
        Reply r = f.send(body);
        EXPECT_EQ(r.status, c.status) << r.body.dump();
        EXPECT_NE(errorOf(r).find(c.error), std::string::npos) << r.body.dump();
    }
}

TEST(ServerSubmit, OnlyThePlayersFirstScoredTryOfTheDayCounts) {
    Fixture f;
    json first = Fixture::game("p1", 40, "2027-01-04");
    // This stored game is the one that makes p1's later tries for the same day too late.
    EXPECT_EQ(f.send(first).status, 201);
    // A refused try is not a scored one; after it the next still is the first.
    json forged = Fixture::game("p2", 40, "2027-01-04");
    forged["record"]["forged"] = "a shape never dealt";
    EXPECT_EQ(f.send(forged).status, 422);
    EXPECT_EQ(f.send(Fixture::game("p2", 90, "2027-01-04")).status, 201);
    // The same game from the same player again, and a better one: both too late.
    Reply again = f.send(first);
    EXPECT_EQ(again.status, 422);
    EXPECT_NE(errorOf(again).find("first try"), std::string::npos);
    // A higher score does not help: the first stored try stands, even against 500.
    EXPECT_EQ(f.send(Fixture::game("p1", 500, "2027-01-04")).status, 422);
    // The same record from a third player stands: a shared seed can give identical games.
    first["player"] = "p3";
    EXPECT_EQ(f.send(first).status, 201);
    // A game on another day, and games that are no daily ones, are not held back by it.
    f.now += kDayMs;
    // The clock had to move first, since a day that has not begun is refused.
    EXPECT_EQ(f.send(Fixture::game("p1", 10, "2027-01-05")).status, 201);
    EXPECT_EQ(f.send(Fixture::game("p1", 10)).status, 201);
    // The same body twice in a row: without a day there is no first-try rule, and both are stored.
    EXPECT_EQ(f.send(Fixture::game("p1", 10)).status, 201);

    // Three games remain for the day: p2's 90, then the 40s of p1 and p3. The refused tries and
    // the game of the 5th must not be among them.
    auto day = f.store->board(std::string("2027-01-04"), "normal", 10);
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0].score, 90);
    EXPECT_EQ(day[1].score, 40);
    EXPECT_EQ(day[2].score, 40);
}

TEST(ServerBoard, RanksAreBestFirstAndTiesGoToTheEarlierGame) {
    Fixture f;
    // score, then the rank it must get when sent, on the all-time board of normal games
    const std::pair<int, int> sent[] = {{50, 1}, {80, 1}, {50, 3}, {100, 1}, {0, 5}, {80, 3}};
    int n = 0;
    // The rank is the place at the moment of sending. By the third game the board holds 80 and 50,
    // so another 50 comes after both and gets 3. The last 80 follows 100 and the earlier 80, and
    // gets 3 as well.
    for (auto [score, rank] : sent) {
        json body = Fixture::game("p" + std::to_string(n), score);
        // The increment belongs in this second use of n, so that player p3 is also named n3 and
        // the expected board can be read against the list above.
        body["name"] = "n" + std::to_string(n++);
        Reply r = f.send(body);
        ASSERT_EQ(r.status, 201);
        EXPECT_EQ(r.body["rank"], rank) << "score " << score;
    }
    // A colour game and a daily one: a board of their own, and the daily one also all-time.
    EXPECT_EQ(f.send(Fixture::game("c", 1000, nullptr, "colour")).body["rank"], 1);
    // A daily game's reply gives its rank on the day's board: 1 here, although 60 is fourth on the
    // all-time one.
    Reply daily = f.send(Fixture::game("d", 60, "2027-01-04"));
    EXPECT_EQ(daily.body["rank"], 1);

    // The limit arrives as text, as a query would carry it. Four entries are just enough to show
    // the tie of n1 and n5 and the daily game, which has the default name Ann. The colour game's
    // 1000 must not appear.
    Reply board = f.service->leaderboard(std::nullopt, std::string("normal"), std::string("4"));
    ASSERT_EQ(board.status, 200);
    json expected = json::array();
    const std::pair<const char*, int> top[] = {{"n3", 100}, {"n1", 80}, {"n5", 80}, {"Ann", 60}};
    for (int i = 0; i < 4; ++i)
        expected.push_back({{"rank", i + 1}, {"name", top[i].first}, {"score", top[i].second}});
    // The ids are given out by the store, so they are removed before the comparison.
    for (auto& e : board.body["entries"]) e.erase("id");
    EXPECT_EQ(board.body["entries"], expected);

    Reply colour = f.service->leaderboard(std::nullopt, std::string("colour"), std::nullopt);
    EXPECT_EQ(colour.body["entries"].size(), 1u);
    Reply day = f.service->leaderboard(std::string("2027-01-04"), std::nullopt, std::nullopt);
    ASSERT_EQ(day.body["entries"].size(), 1u);
    EXPECT_EQ(day.body["entries"][0]["score"], 60);
}

TEST(ServerBoard, QueriesThatAreRefused) {
    Fixture f;
    // More games than the largest board that is given out, so that the cap shows: a limit of 1000
    // yields 100 entries, and no limit yields 10. Each game has its own player, which keeps the
    // limit per player out of the way.
    for (int i = 0; i < 120; ++i) f.send(Fixture::game("p" + std::to_string(i), i));
    using O = std::optional<std::string>;
    struct Case {
        // An empty optional is a parameter that was left out, which is different from one with a
        // bad value. A valid day without games is no error either: it gives 200 and an empty list.
        O day, mode, limit;
        int status;
        size_t entries;
    };
    const Case cases[] = {
        {O(), O(), O(), 200, 10},
        {O(), O(), O("1"), 200, 1},
        {O(), O(), O("1000"), 200, 100},
        {O(), O(), O("0"), 400, 0},
        {O(), O(), O("-3"), 400, 0},
        {O(), O(), O("ten"), 400, 0},
        {O(), O("hard"), O(), 400, 0},
        {O("yesterday"), O(), O(), 400, 0},
        {O("2027-01-04"), O(), O(), 200, 0},
    };
    for (const Case& c : cases) {
        Reply r = f.service->leaderboard(c.day, c.mode, c.limit);
        EXPECT_EQ(r.status, c.status) << c.limit.value_or("-") << " " << c.mode.value_or("-");
        if (r.status == 200) {
            EXPECT_EQ(r.body["entries"].size(), c.entries);
        }
    }
}

TEST(ServerStore, ANameHoldingSqlIsStoredAndShownAsGiven) {
    Fixture f;
    const std::string names[] = {"x'); DROP TABLE g;--", "\" OR 1=1 --", "Zoë 🧊", "%_\\"};
    int64_t score = 10;
    for (const auto& name : names) {
        // The player is the name's first byte plus the score, such as x10 or Z30. All four names
        // start with an ASCII character, so the cut never splits a longer one.
        json body = Fixture::game(name.substr(0, 1) + std::to_string(score), score);
        body["name"] = name;
        Reply r = f.send(body);
        ASSERT_EQ(r.status, 201) << name << r.body.dump();
        // Read back from the store by the id in the reply, so the name is compared as stored and
        // not as echoed.
        auto g = f.store->find(r.body["id"]);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->name, name);
        score += 10;
    }
    auto board = f.store->board(std::nullopt, "normal", 10);
    ASSERT_EQ(board.size(), 4u);
    // Scores rise from 10 to 40 in the order of sending, and the board is best first, so the names
    // come back reversed.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(board[i].name, names[3 - i]);
}

TEST(ServerStore, GamesOutliveTheServerAndTheSchemaIsLeftAsItIs) {
    // Declared outside the block below, so the folder and the database in it outlive the first
    // store.
    testing_support::TempDir dir;
    int64_t id = 0;
    {
        // The block's end destroys this store, which stands for the server stopping before the
        // next one opens the same data.
        auto store = openTestStore(dir);
        server::NewGame g;
        g.player = "p";
        g.name = "Ann";
        g.mode = "normal";
        g.score = 7;
        id = store->add(g).id;
    }
    // Opened without emptying: the schema is already there, and opening must keep the row that was
    // added.
    auto store = openTestStore(dir, false);
    auto g = store->find(id);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->score, 7);
    // An id that was never given out is an empty result and not an exception.
    EXPECT_FALSE(store->find(id + 1));
    // Failures to open are StoreErrors from openStore itself, so a bad setting shows at the start:
    // an unknown scheme, a database that cannot be reached, a missing path, and a file in a folder
    // that does not exist. SQLite creates a file but not its folder.
    EXPECT_THROW(server::openStore("mysql://x", 1), server::StoreError);
    EXPECT_THROW(server::openStore("postgresql://nobody@127.0.0.1:1/none", 1), server::StoreError);
    EXPECT_THROW(server::openStore("sqlite:", 1), server::StoreError);
    EXPECT_THROW(server::openStore("sqlite:" + (dir.path() / "no" / "such.db").string(), 1),
                 server::StoreError);
}

TEST(ServerLimits, APlayerOrAnAddressOverItsLimitGets429UntilItRefills) {
    // Three games a minute means one comes back every 20 seconds. The small numbers let the test
    // reach both limits with a few calls.
    Fixture f({.gamesPerPlayerMinute = 3, .requestsPerAddressMinute = 5});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.send(Fixture::game("p1", i)).status, 201);
    Reply over = f.send(Fixture::game("p1", 9));
    EXPECT_EQ(over.status, 429);
    // At least 1, so that a client told to wait is never told to retry at once.
    EXPECT_GE(over.retryAfter, 1);
    EXPECT_EQ(f.send(Fixture::game("p2", 9)).status, 201) << "another player is not held back";
    f.now += 20000;  // a third of a minute gives one game back
    EXPECT_EQ(f.send(Fixture::game("p1", 9)).status, 201);
    // The 20 seconds gave back exactly one game (3 * 20 / 60), and the line before spent it.
    EXPECT_EQ(f.send(Fixture::game("p1", 9)).status, 429);

    // admit returns nothing when the request may go on and a ready reply when it may not. The
    // clock stands still here, so no allowance comes back between the calls.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(f.service->admit("10.0.0.1"));
    auto refused = f.service->admit("10.0.0.1");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_FALSE(f.service->admit("10.0.0.2"));
}

TEST(ServerDays, CalendarDays) {
    EXPECT_EQ(server::dayOf(kNoon), "2027-01-04");
    // Half a day before noon is midnight, which belongs to the day it begins; one millisecond
    // earlier is still the 3rd.
    EXPECT_EQ(server::dayOf(kNoon - kDayMs / 2), "2027-01-04");
    EXPECT_EQ(server::dayOf(kNoon - kDayMs / 2 - 1), "2027-01-03");
    EXPECT_EQ(server::dayOf(0), "1970-01-01");
    // 2000 is a leap year because 400 divides it, while 1900, divisible by 100 but not by 400, is
    // refused below. The form is strict too: the month needs two digits, and nothing may follow
    // the day.
    for (const char* good : {"2028-02-29", "2000-02-29", "2027-12-31"})
        EXPECT_TRUE(server::isDay(good));
    for (const char* bad : {"2027-02-29", "1900-02-29", "2027-13-01", "2027-1-04", "2027-01-04x",
                            "20270104", "2027-00-10", "2027-01-00"})
        EXPECT_FALSE(server::isDay(bad)) << bad;
}

}  // namespace

namespace {

// The body the game sends, of a game played on the rules, taken by the server's real replay.
TEST(ServerAndGame, TheGamesBodyOfARealGameIsTaken) {
    model::GameRecord r;
    r.seed = 77;
    model::Start st = model::startOf(r.seed, r.mode, r.size);
    model::Owned owned;
    bool doubled = false;
    // A few legal drops: the first free placement of the first offered slot each time.
    for (int move = 0; move < 6; ++move) {
        bool dropped = false;
        // The break further down leaves just the innermost loop; the dropped flag in the
        // conditions ends the other two.
        for (int slot = 0; slot < 3 && !dropped; ++slot) {
            const model::Offer& o = st.session.offers[size_t(slot)];
            if (!o.offered()) continue;
            for (int face = 1; face <= 6 && !dropped; ++face) {
                for (const model::CellSet& p : model::placementsOf(3, o.shape, face)) {
                    // A placement that overlaps a filled cell is passed over, so the move given to
                    // playMove should be legal.
                    if (p.intersects(st.session.board.cells())) continue;
                    model::Move m;
                    m.slot = slot;
                    p.forEach([&](int k) { m.cells.push_back(k); });
                    int lines = 0;
                    // playMove returns an empty text when the move is taken and the reason when it
                    // is not. It also changes the session and the deal in place, so the next round
                    // sees the new board and offers.
                    ASSERT_EQ(model::playMove(st.session, st.deal, owned, doubled, m, &lines), "");
                    r.moves.push_back(m);
                    dropped = true;
                    break;
                }
            }
        }
        ASSERT_TRUE(dropped);
    }
    // The claims come from replaying the moves, so they agree with what the server works out from
    // the same record.
    model::Replayed played = model::replay(r);
    r.score = played.score;
    r.lines = played.lines;
    r.end = played.over ? model::GameEnd::Over : model::GameEnd::Quit;

    Fixture f;
    // The fixture lends its store alone. This service gets the server's own replay and seed
    // functions and a clock fixed at noon, and it is declared after the fixture so that it is
    // destroyed first.
    server::Service real(
        {f.store.get(), server::replayRecord, server::seedOfDay, [] { return kNoon; }}, {});
    Reply ok = real.submit(model::submissionBody(r, "p1", "Zoë \"Z\""), "a");
    ASSERT_EQ(ok.status, 201) << ok.body.dump();
    EXPECT_EQ(ok.body["score"], r.score);
    // The quotes and the non-ASCII letter must survive being written into the body, parsed and
    // stored.
    EXPECT_EQ(f.store->find(ok.body["id"])->name, "Zoë \"Z\"");

    r.moves.insert(r.moves.begin() + 2, model::Move{model::MoveKind::Change, 0, {}});
    // The record also owns the change that it spends, so the refusal is about ranking and not
    // about a power-up the player never had.
    r.owned.change = 1;
    Reply refused = real.submit(model::submissionBody(r, "p1", "Z"), "a");
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(errorOf(refused), "power-ups are not ranked");
}

}  // namespace

namespace {

// Past many keys the limiter forgets buckets, but only full ones: forgetting a spent one would
// hand its key a new minute's allowance.
TEST(ServerLimits, AFloodOfKeysFreesNoSpentBucket) {
    server::RateLimit limit(2);
    // Each key spends one of its two, so at time 0 no bucket is full and none of them may be
    // forgotten.
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(limit.take("k" + std::to_string(i), 0));
    EXPECT_TRUE(limit.take("k0", 0));
    EXPECT_FALSE(limit.take("k0", 0));
    EXPECT_TRUE(limit.take("new", 1000));  // a sweep runs here
    EXPECT_FALSE(limit.take("k0", 1000)) << "a spent bucket was forgotten";
    // At two a minute, one comes back every 30 seconds. After 1 second k0 had about 0.03 and was
    // refused; after 31 seconds it has just over 1.
    EXPECT_TRUE(limit.take("k0", 31000));
}

}  // namespace
