/*
 * Checks the key-value store, first with the same expectations for the memory and SQLite backends,
 * then the SQLite file alone: exact round trips, what a save writes, kills, damage, failed opens
 * and saves, and where the file goes. The usual path is to set values, save, close the store or
 * copy its files while it is open, then open a store on the result and compare its entries, its
 * condition and the log. A second raw connection looks into the file or disturbs it behind the
 * store's back. The log is shared by the whole process, so tests clear it just before the open or
 * save whose messages they read. File size limits, signal handlers, environment variables and the
 * global prefs are process-wide as well, and the tests that change them put them back.
 */
#include "engine/store.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <set>

#include "engine/log.h"
#include "tests/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testing_support::TempDir;

// A second, independent connection to a store's file.
class RawDb {
  public:
    // SQLite creates the database if the path is free, so a RawDb also serves to build files the
    // store did not make, such as one with a foreign table.
    explicit RawDb(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }

    // Returns SQLite's message, empty on success.
    std::string exec(const char* sql) {
        // SQLite allocates the message, so it is copied before being freed. If there is none,
        // "failed" stands in, because an empty string would read as success.
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return "";
        std::string message = error ? error : "failed";
        sqlite3_free(error);
        return message;
    }
    // The first column of every row.
    std::vector<std::string> column(const char* sql) {
        // A statement that doesn't compile comes back as a single "error: ..." element, so the
        // caller's comparison fails and shows why. Values are read as text, 70 as "70", and NULL
        // becomes an empty string.
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            return {"error: " + std::string(sqlite3_errmsg(db_))};
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(s, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        // Must come before the connection closes: sqlite3_close refuses while a statement is still
        // open, and the file would stay held.
        sqlite3_finalize(s);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

// The parts may stand in any order but must share one line. Parts spread over several lines don't
// count, which ties a message to the path it names.
bool logHas(std::initializer_list<std::string_view> parts) {
    for (const auto& line : logLines()) {
        bool all = true;
        for (auto part : parts) all = all && line.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

std::string dumpLog() {
    std::string out;
    for (const auto& line : logLines()) out += "\n  " + line;
    return out;
}

// A file that isn't there reads as empty. snapshot() depends on this for a store without a WAL.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed by the
// end of the statement and a store opened next sees all the bytes.
void writeFile(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same length and seed give the same bytes each time, so a test can produce the expected
// contents again instead of keeping a copy.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

// Bitwise for floats, so NaN and -0.0 count as coming back only if they come back exactly.
bool sameStored(const StoreValue& a, const StoreValue& b) {
    // Comparing the held types first also keeps std::get<float>(b) from throwing. The plain == at
    // the end would be wrong for floats: NaN differs from itself, and 0.0 equals -0.0.
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

// The error code overload doesn't throw, so a file that is already gone is no problem.
void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Files the store moved aside in `dir`, without their side files.
std::vector<fs::path> corruptFilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const bool side =
            name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        // Matches whole stores that were moved. A log set aside alone has "-wal.damaged-" or
        // "-wal.foreign-" in its name and isn't counted; the damage test expects none of these
        // files in such cases.
        if (name.starts_with("zentrel.db.corrupt-") && !side) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The value holds one type at a time, so at most one of these setters runs, and the key is stored
// under the type the table gave it.
void put(KeyValueStore& store, std::string_view key, const StoreValue& value) {
    if (auto* i = std::get_if<int>(&value)) store.setInt(key, *i);
    if (auto* f = std::get_if<float>(&value)) store.setFloat(key, *f);
    if (auto* s = std::get_if<std::string>(&value)) store.setString(key, *s);
}

using Entries = std::vector<std::pair<std::string, StoreValue>>;

// The same behaviour is expected of both backends; for the file one, reopen() goes via disk.
class StoreSemantics : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        clearLog();
        store = open();
    }
    bool onDisk() const { return GetParam() == "sqlite"; }
    std::unique_ptr<KeyValueStore> open() {
        return onDisk() ? openSqliteStore(storeFileIn(dir.path())) : openMemoryStore();
    }
    // The old store is closed before the new one opens, so the new one can know only what reached
    // the disk. The memory backend keeps its object, since a new one would be empty. The assertion
    // returns from this function alone; the calling test goes on.
    void reopen() {
        ASSERT_TRUE(store->save());
        if (!onDisk()) return;
        store.reset();
        store = open();
    }

    // Declared before the store, so it is destroyed after it: the database is closed by the time
    // the folder goes.
    TempDir dir;
    std::unique_ptr<KeyValueStore> store;
};

TEST_P(StoreSemantics, MissingOrMistypedKeysReadTheFallback) {
    EXPECT_EQ(store->getInt("none"), 0);
    EXPECT_EQ(store->getInt("none", 7), 7);
    EXPECT_EQ(store->getFloat("none"), 0.0f);
    EXPECT_EQ(store->getFloat("none", 2.5f), 2.5f);
    EXPECT_EQ(store->getString("none"), "");
    EXPECT_EQ(store->getString("none", "fb"), "fb");
    EXPECT_FALSE(store->hasKey("none"));

    store->setInt("int", 3);
    store->setFloat("float", 1.5f);
    store->setString("digits", "42");  // must stay text, never read as a number
    // From here on the types come from the file, so the checks also show that each value's type
    // was stored beside it. No conversion takes place, not even from int 3 to 3.0.
    reopen();
    EXPECT_TRUE(store->hasKey("int"));
    EXPECT_EQ(store->getFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store->getString("int", "fb"), "fb");
    EXPECT_EQ(store->getInt("float", -1), -1);
    EXPECT_EQ(store->getInt("digits", -1), -1);
    EXPECT_EQ(store->getFloat("digits", -1.0f), -1.0f);
    EXPECT_EQ(store->getString("digits"), "42");

    store->deleteKey("int");
    reopen();
    EXPECT_FALSE(store->hasKey("int"));
    EXPECT_EQ(store->getInt("int", 9), 9);
}

// Every case is compared twice, straight after the change and again after a reopen, so the pending
// state in memory and the rows written must agree. Expected entries are listed in key order,
// because all() returns them sorted and the comparison is by position.
TEST_P(StoreSemantics, ChangesBetweenSavesComeOutInOrder) {
    const Entries base = {{"a", 1}, {"b", 2.5f}, {"c", std::string("x")}};
    struct Case {
        const char* name;
        std::function<void(KeyValueStore&)> change;
        Entries expected;
    };
    const Case cases[] = {
        {"delete then set again",
         [](KeyValueStore& s) {
             // The later set must win. A save that wrote its sets first and its deletes afterwards
             // would lose "a".
             s.deleteKey("a");
             s.setInt("a", 4);
         },
         {{"a", 4}, {"b", 2.5f}, {"c", std::string("x")}}},
        {"set a new key then delete it",
         [](KeyValueStore& s) {
             // The file doesn't know "z", so the two changes must cancel out and leave the base as
             // it was.
             s.setInt("z", 1);
             s.deleteKey("z");
         },
         base},
        {"set then delete a stored key",
         [](KeyValueStore& s) {
             s.setInt("b", 8);
             s.deleteKey("b");
         },
         {{"a", 1}, {"c", std::string("x")}}},
        {"change of type",
         [](KeyValueStore& s) { s.setString("a", "one"); },
         {{"a", std::string("one")}, {"b", 2.5f}, {"c", std::string("x")}}},
        {"delete all then set",
         [](KeyValueStore& s) {
             s.deleteAll();
             s.setString("b", "new");
         },
         {{"b", std::string("new")}}},
        {"set then delete all",
         [](KeyValueStore& s) {
             s.setInt("z", 1);
             s.deleteAll();
         },
         {}},
        {"delete all twice with sets between",
         [](KeyValueStore& s) {
             // The second deleteAll must drop the pending a = 9 as well as the stored a, b and c.
             // What is set after it survives: c = 3 in place of "x", and d = 4.
             s.deleteAll();
             s.setInt("a", 9);
             s.deleteAll();
             s.setInt("c", 3);
             s.setInt("d", 4);
         },
         {{"c", 3}, {"d", 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, so that each starts from exactly the base entries,
        // saved and reopened.
        store->deleteAll();
        for (const auto& [key, value] : base) put(*store, key, value);
        reopen();
        ASSERT_EQ(store->all(), base);

        c.change(*store);
        EXPECT_EQ(store->all(), c.expected);
        reopen();
        EXPECT_EQ(store->all(), c.expected);
        EXPECT_FALSE(store->hasPendingChanges());
    }
}

// Nothing pending means a save has nothing to write, so game code may set unchanged values freely.
// Deleting a key that was not stored counts as no change too.
TEST_P(StoreSemantics, RewritingTheSameValueLeavesNothingToSave) {
    store->setInt("i", 1);
    store->setFloat("f", 0.0f);
    store->setString("s", "x");
    EXPECT_TRUE(store->hasPendingChanges());
    reopen();
    EXPECT_FALSE(store->hasPendingChanges());

    store->setInt("i", 1);
    store->setFloat("f", 0.0f);
    store->setString("s", "x");
    store->deleteKey("never stored");
    EXPECT_FALSE(store->hasPendingChanges());

    // Equal as numbers, but a different value to keep.
    store->setFloat("f", -0.0f);
    EXPECT_TRUE(store->hasPendingChanges());
    reopen();
    // The fallback is positive, so a missing or mistyped "f" fails here as surely as a lost sign.
    EXPECT_TRUE(std::signbit(store->getFloat("f", 1.0f)));
}

// The order is by unsigned byte value, not by alphabet or locale: the empty key first, "B" (0x42)
// before "a" (0x61), a prefix before its longer form, and 0xc3 after all ASCII. Comparing signed
// chars would put that last key near the front.
TEST_P(StoreSemantics, AllIsSortedByKey) {
    for (const char* key : {"b", "a", "B", "", "ab", "\xc3\xa9"}) store->setInt(key, 1);
    reopen();
    std::vector<std::string> keys;
    for (const auto& [key, value] : store->all()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xc3\xa9"}));
}

// The parameter doubles as the test's name suffix and as the switch: onDisk() compares it with
// "sqlite", and any other text would run the memory store.
INSTANTIATE_TEST_SUITE_P(Store, StoreSemantics, ::testing::Values("memory", "sqlite"),
                         [](const auto& info) { return info.param; });

// The aliases further down reuse this fixture under other names, so each group of tests reports as
// its own suite. `file` is built from `dir` and has to stay declared after it.
class StoreFile : public ::testing::Test {
  protected:
    void SetUp() override {
        clearLog();
        ASSERT_FALSE(dir.path().empty());
    }
    std::vector<fs::path> corruptFiles() const { return corruptFilesIn(dir.path()); }

    TempDir dir;
    const fs::path file = storeFileIn(dir.path());
};

using StoreRoundTrip = StoreFile;

TEST_F(StoreRoundTrip, EveryTypeComesBackExactlyAfterReopen) {
    std::string large(1 << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 26);
    // Each case's name is also its key. The number-like strings are here because a column that
    // converted text to numbers would return "3.5" or "1e3" as something else.
    const std::pair<const char*, StoreValue> cases[] = {
        {"int zero", 0},
        {"int negative", -1},
        {"int min", INT_MIN},
        {"int max", INT_MAX},
        {"float tenth", 0.1f},
        {"float negative zero", -0.0f},
        {"float smallest denormal", std::numeric_limits<float>::denorm_min()},
        {"float max", FLT_MAX},
        {"float lowest", std::numeric_limits<float>::lowest()},
        {"float infinity", std::numeric_limits<float>::infinity()},
        {"float minus infinity", -std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
        {"float nan with payload", std::bit_cast<float>(0xffc12345u)},
        {"string empty", std::string()},
        {"string utf-8", std::string("\xc3\xbc\x6e\xc3\xaf \xe2\x9c\x93 \xf0\x9f\x8e\xb2")},
        {"string number-like", std::string("3.5")},
        {"string exponent-like", std::string("1e3")},
        {"string with spaces", std::string(" 7 ")},
        {"string control characters", std::string("line\nnext\ttab\r")},
        {"string 1 MiB", large},
    };
    {
        // The block closes the store, so the one below reads everything from disk.
        auto store = openSqliteStore(file);
        for (const auto& [key, value] : cases) put(*store, key, value);
        ASSERT_TRUE(store->save());
    }
    auto store = openSqliteStore(file);
    const Entries back = store->all();
    // With the sizes equal and each case found by name below, no entry can be missing or extra.
    ASSERT_EQ(back.size(), std::size(cases));
    for (const auto& [key, value] : cases) {
        auto it =
            std::find_if(back.begin(), back.end(), [&k = key](auto& e) { return e.first == k; });
        ASSERT_NE(it, back.end()) << key;
        EXPECT_TRUE(sameStored(it->second, value)) << key;
    }
    // The typed getters are tried as well as all(). The fallback 5 differs from the stored value,
    // so a lookup that misses can't pass.
    EXPECT_EQ(store->getInt("int min", 5), INT_MIN);
    EXPECT_EQ(std::bit_cast<uint32_t>(store->getFloat("float nan with payload")), 0xffc12345u);
    EXPECT_EQ(store->getString("string 1 MiB"), large);
}

using StoreHostile = StoreFile;

TEST_F(StoreHostile, KeysAndValuesAreOnlyData) {
    const std::string keys[] = {
        "'; DROP TABLE kv; --",
        "\"); DELETE FROM kv; --",
        "kv",
        "",
        "%",
        "_",
        "a\\b",
        "?1",
        "key with spaces and 'quotes'",
        "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87",
        "\x01\x7f\xff\xfe",  // not even UTF-8
        std::string(10000, 'k'),
    };
    // The last value gives its length, 4 + 1 + 3 = 8, because a plain literal would end at the
    // nul. Losing the bytes behind it, on the way in or out, would show as "with".
    const std::string values[] = {
        "'); DELETE FROM kv; --",    "\" OR 1=1 --", "%s%n%x", "\xff\xfe\x80",
        std::string("with\0nul", 8),
    };
    {
        auto store = openSqliteStore(file);
        for (size_t i = 0; i < std::size(keys); ++i) {
            // Twelve keys share five values in turn: key 5 gets value 0 again. The checks below
            // compute the same index.
            store->setString(keys[i], values[i % std::size(values)]);
        }
        store->setInt("%_", 1);  // must survive deleting "%" and "_"
        ASSERT_TRUE(store->save());
        // Taken as a pattern, "%" would match every key and "_" every key of one character.
        // Deletion has to compare keys exactly.
        store->deleteKey("%");
        store->deleteKey("_");
        ASSERT_TRUE(store->save());
    }
    auto store = openSqliteStore(file);
    for (size_t i = 0; i < std::size(keys); ++i) {
        const bool deleted = keys[i] == "%" || keys[i] == "_";
        EXPECT_EQ(store->hasKey(keys[i]), !deleted) << i;
        if (!deleted) {
            EXPECT_EQ(store->getString(keys[i]), values[i % std::size(values)]) << i;
        }
    }
    EXPECT_EQ(store->getInt("%_"), 1);
    // Twelve keys less the two deleted, plus "%_", makes 11.
    EXPECT_EQ(store->all().size(), std::size(keys) - 2 + 1);
    RawDb raw(file);
    // The table is still there and nothing else was created. An ordinary table with a text primary
    // key would list an automatic index here too, so the exact match also holds the store to a
    // table without row ids.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master"), std::vector<std::string>{"kv"});
}

using StoreWrites = StoreFile;

TEST_F(StoreWrites, OnlyChangedKeysReachTheFile) {
    auto store = openSqliteStore(file);
    auto key = [](int i) { return "key" + std::to_string(i); };
    for (int i = 0; i < 250; ++i) store->setInt(key(i), i);
    ASSERT_TRUE(store->save());

    // Triggers in the file record every row the store's own connection touches.
    RawDb raw(file);
    // Triggers live in the file's schema, so they fire for the store's connection even though this
    // one created them.
    ASSERT_EQ(raw.exec("CREATE TABLE audit (key TEXT);"
                       "CREATE TRIGGER audit_insert AFTER INSERT ON kv "
                       "BEGIN INSERT INTO audit VALUES (new.key); END;"
                       "CREATE TRIGGER audit_update AFTER UPDATE ON kv "
                       "BEGIN INSERT INTO audit VALUES (new.key); END;"
                       "CREATE TRIGGER audit_delete AFTER DELETE ON kv "
                       "BEGIN INSERT INTO audit VALUES (old.key); END;"),
              "");
    // Reads the audit and empties it, so each call reports what happened since the last. The set
    // folds a key touched twice into one.
    auto touched = [&] {
        auto keys = raw.column("SELECT key FROM audit");
        raw.exec("DELETE FROM audit");
        return std::set<std::string>(keys.begin(), keys.end());
    };
    // SQLite changes this number, as one connection sees it, when another connection commits. It
    // must be asked on the same open connection both times, and that connection's own writes don't
    // move it.
    auto version = [&] { return raw.column("PRAGMA data_version"); };
    EXPECT_EQ(raw.column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});

    store->setInt(key(3), -3);
    store->setInt(key(4), 4);  // same value as stored
    // 5 and 5.0 are equal as numbers, but the type changes, so the row has to be written.
    store->setFloat(key(5), 5.0f);
    store->setInt("fresh", 1);
    store->deleteKey(key(6));
    ASSERT_TRUE(store->save());
    EXPECT_EQ(touched(), (std::set<std::string>{key(3), key(5), "fresh", key(6)}));

    const auto before = version();
    ASSERT_TRUE(store->save());
    EXPECT_EQ(version(), before) << "a save with nothing pending wrote to the file";
    EXPECT_TRUE(touched().empty());

    store->deleteAll();
    store->setInt(key(7), 70);
    ASSERT_TRUE(store->save());
    // The file held 250 keys at this point: the first 250, plus "fresh", less key6. All are
    // deleted, and writing key7 again adds no new name to the set.
    EXPECT_EQ(touched().size(), 250u) << "every stored key deleted, key7 written again";
    EXPECT_EQ(raw.column("SELECT key || '=' || value FROM kv"),
              std::vector<std::string>{"key7=70"});
}

// A save syncs its WAL once; folding the WAL into the file waits for a quiet moment, and starts
// the WAL afresh then, so that the save after it need not write and sync a new WAL header.
TEST_F(StoreWrites, SavesFoldIntoTheFileOnlyAtAQuietMoment) {
    auto store = openSqliteStore(file);
    const fs::path wal = fs::path(file) += "-wal";
    // What the file holds without its WAL.
    auto fileAlone = [&] {
        // Copies the database file without its log. Opening a WAL database can leave side files by
        // the copy, and a log left from an earlier call would be applied to the new copy, so both
        // are removed first.
        const fs::path copy = dir.path() / "alone.db";
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        removeQuietly(fs::path(copy) += "-wal");
        removeQuietly(fs::path(copy) += "-shm");
        RawDb raw(copy);
        return raw.column("SELECT value FROM kv WHERE key = 'hammerUse'");
    };
    const std::vector<std::string> one{"1"}, two{"2"};

    store->setInt("hammerUse", 1);
    ASSERT_TRUE(store->save());
    EXPECT_EQ(store->unfoldedSaves(), 1);
    // The file alone may not even have the table yet, in which case this holds an error text.
    // Either way it must not be the saved 1.
    EXPECT_NE(fileAlone(), one) << "folded in the save, on the way to the player";
    // Frames at 10 s, 10.1 s, ...: quiet from the first frame after the save.
    store->idle(10.0);
    // The wait began at 10.0, and 0.2 s is not yet long enough.
    store->idle(10.2);
    EXPECT_EQ(store->unfoldedSaves(), 1) << "folded before a quiet moment";
    store->setInt("hammerUse", 5);
    ASSERT_TRUE(store->save());
    // Counted from 10.0 this would be 0.4 s, more than the 0.35 s that suffices below. It doesn't
    // fold because this is the first frame after the second save, where the wait begins anew.
    store->idle(10.4);
    EXPECT_EQ(store->unfoldedSaves(), 2) << "a save in between starts the wait again";
    store->setInt("hammerUse", 1);
    ASSERT_TRUE(store->save());
    store->idle(10.5);
    // 0.35 s after the first frame that followed the third save, with no save between: all three
    // are folded and the count returns to zero.
    store->idle(10.85);
    EXPECT_EQ(store->unfoldedSaves(), 0);
    EXPECT_EQ(fileAlone(), one);

    // The first 32 bytes are the WAL's header, which SQLite rewrites with a new checkpoint count
    // whenever it starts the log from the beginning. If the header is the same after the next
    // save, the restart was already done at the quiet moment.
    const std::string header = readFile(wal).substr(0, 32);
    store->setInt("hammerUse", 2);
    ASSERT_TRUE(store->save());
    EXPECT_EQ(readFile(wal).substr(0, 32), header) << "the save started the WAL afresh";
    // The new value 2 is in the log while the file still holds 1. The reopen below has to combine
    // the two, or find them folded on closing.
    EXPECT_EQ(fileAlone(), one);
    store.reset();
    EXPECT_EQ(openSqliteStore(file)->getInt("hammerUse"), 2);
}

using StoreCrash = StoreFile;

// A child never outlives a failed assertion.
struct Child {
    pid_t pid = -1;
    // The check on the pid matters: kill with -1 signals every process the user may signal, and
    // with 0 the whole process group. A child that has been waited for sets pid back to -1, since
    // its number may belong to another process by then.
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// A child saves generation after generation, all 250 keys with the same number, and reports each
// finished save through a pipe until it is killed at a random moment. Reopening must then show one
// number in every key, no older than the last one reported.
TEST_F(StoreCrash, KillDuringSaveLeavesOneWholeGeneration) {
    constexpr int kKeys = 250;
    constexpr int kKills = 8;
    auto key = [](int i) { return "gen/" + std::to_string(i); };
    // Random for each run, and shown in the failure trace so that the delays of a failed run can
    // be drawn again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    int previous = 0;
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        Child child;
        child.pid = fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            close(fds[0]);
            // Bounds the child's life if the parent dies before killing it.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            auto store = openSqliteStore(file);
            // Continues from what the last round left. In an empty store getInt gives 0, so the
            // first generation is 1.
            for (int gen = store->getInt(key(0)) + 1;; ++gen) {
                for (int i = 0; i < kKeys; ++i) store->setInt(key(i), gen);
                // _exit skips the destructors and exit handlers the child inherited, which belong
                // to the parent's test run. The differing codes tell in the failure message which
                // step went wrong.
                if (!store->save()) _exit(2);
                // Tells the parent which generation is acknowledged as saved.
                if (write(fds[1], &gen, sizeof gen) != sizeof gen) _exit(3);
                if (std::chrono::steady_clock::now() > giveUp) _exit(4);
            }
        }
        // The parent's copy of the write end has to go: the draining loop below ends at end of
        // file, which comes only once no writer is left.
        close(fds[1]);

        int acked = 0;
        // Blocks until the first save is reported, so the kill doesn't land before the store holds
        // a whole generation. A child that exits early closes the pipe and the read comes up
        // short.
        ASSERT_EQ(read(fds[0], &acked, sizeof acked), static_cast<ssize_t>(sizeof acked))
            << "child failed before its first save";
        usleep(std::uniform_int_distribution<useconds_t>(0, 15000)(rng));
        kill(child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        child.pid = -1;
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited early with " << WEXITSTATUS(status);
        // Reports written before the kill are still in the pipe. The last of them is the newest
        // save known to have returned true.
        for (int gen; read(fds[0], &gen, sizeof gen) == sizeof gen;) acked = gen;
        close(fds[0]);

        auto store = openSqliteStore(file);
        ASSERT_EQ(store->all().size(), static_cast<size_t>(kKeys));
        const int seen = store->getInt(key(0), -1);
        for (int i = 1; i < kKeys; ++i) {
            ASSERT_EQ(store->getInt(key(i), -1), seen) << key(i) << " is from another save";
        }
        // A save that returned true survives; the one cut short may or may not have landed.
        EXPECT_GE(seen, acked);
        // The child may be killed after a commit but before its report. With 7 reported, both 7
        // and 8 are right; 9 would need the report of 8 to have gone out first.
        EXPECT_LE(seen, acked + 1);
        EXPECT_GT(seen, previous);
        previous = seen;
    }
    EXPECT_TRUE(corruptFiles().empty());
}

using StoreDamaged = StoreFile;

// A WAL's frames: where each starts, its page, and whether it ends a save.
struct Frame {
    size_t at;
    uint32_t page;
    bool commit;
};
// Each byte goes through uint8_t because char may be signed: 0x9f would otherwise widen to a
// negative number and spill ones over the higher bytes. The bytes 00 00 10 00 give 4096. The
// caller makes sure that four bytes are there.
uint32_t bigEndianAt(const std::string& b, size_t i) {
    auto u = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i + k])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}
// Follows SQLite's WAL layout: a 32-byte header with the page size at offset 8, then frames of a
// 24-byte header and one page. With 4096-byte pages the frames start at 32, 4152 and so on. The
// field at offset 4 of a frame is nonzero just for a commit. A frame cut short at the end is left
// out, and checksums are not looked at.
std::vector<Frame> walFrames(const std::string& wal) {
    std::vector<Frame> out;
    if (wal.size() < 32) return out;
    const size_t pageSize = bigEndianAt(wal, 8);
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize)
        out.push_back({at, bigEndianAt(wal, at), bigEndianAt(wal, at + 4) != 0});
    return out;
}

// The file and WAL of a store as a kill leaves them: copied while it is still open.
struct Snapshot {
    std::string db, wal;
};
Snapshot snapshot(const fs::path& file) {
    return {readFile(file), readFile(fs::path(file) += "-wal")};
}
// An empty log is not written, so a snapshot without one is restored without one. The
// shared-memory index isn't part of a snapshot, since SQLite rebuilds it from the log.
void restore(const fs::path& file, const Snapshot& s) {
    writeFile(file, s.db);
    if (!s.wal.empty()) writeFile(fs::path(file) += "-wal", s.wal);
}

// Save n of the recorded store: a setting that never changes, a best and a saved game that
// does, too large for one page so that each save writes several frames.
Entries stateAfter(int n) {
    if (n == 0) return {};
    return {{"best", 10 * n}, {"game", std::string(3000, char('0' + n))}, {"theme", 2}};
}

// Save 1 is folded into the file; saves 2 and 3 are in the WAL only.
Snapshot recordThreeSaves(const fs::path& dir) {
    const fs::path file = storeFileIn(dir);
    auto store = openSqliteStore(file);
    for (int n = 1; n <= 3; ++n) {
        for (const auto& [key, value] : stateAfter(n)) put(*store, key, value);
        EXPECT_TRUE(store->save());
        if (n == 1) {
            EXPECT_TRUE(store->tidy());
        }
    }
    return snapshot(file);
}

// A store as today's files are, before any file id: made by hand, its last saves in its WAL.
Snapshot legacyStore(const fs::path& dir, int firstGeneration, int saves) {
    const fs::path file = dir / "legacy.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    auto run = [&](const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    run("PRAGMA journal_mode=WAL");
    run("CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) "
        "WITHOUT ROWID");
    run("PRAGMA user_version=" + std::to_string(firstGeneration));
    run("INSERT INTO kv VALUES ('theme', 'int', 4), ('name', 'string', 'legacy')");
    // Folds the setup into the file and empties the log, so the log in the snapshot holds nothing
    // but the saves made below.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
    for (int n = 1; n <= saves; ++n) {
        // The number and the row share one transaction, so neither can be in the log without the
        // other.
        run("BEGIN; PRAGMA user_version=" + std::to_string(firstGeneration + n) +
            "; INSERT OR REPLACE INTO kv VALUES ('best', 'int', " + std::to_string(n) +
            "); COMMIT");
    }
    // Has to come before the close: the last connection to close folds the log and deletes it.
    Snapshot s = snapshot(file);
    sqlite3_close(db);
    return s;
}

// Each case builds a store in some state of damage, opens it, and checks the condition, the
// entries, the log lines and what was set aside. It then saves and reopens, to show that the store
// can go on from there. The damage is placed by frame offsets measured in one recorded log.
TEST_F(StoreDamaged, OnlyWhatIsDamagedIsSetAsideAndATornSaveRollsBackQuietly) {
    using C = KeyValueStore::Condition;
    TempDir scratch;
    const Snapshot three = recordThreeSaves(scratch.path());
    const std::vector<Frame> frames = walFrames(three.wal);
    ASSERT_GE(frames.size(), 6u);
    const Frame last = frames.back();
    ASSERT_TRUE(last.commit);
    const size_t pageSize = bigEndianAt(three.wal, 8);
    // The frames of save 2: after the fold's commit, up to its own.
    std::vector<Frame> second;
    for (size_t i = 0, commits = 0; i < frames.size() && commits < 2; ++i) {
        // The frame is added before its own commit is counted, so the list takes in the second
        // commit frame and stops there.
        if (commits == 1) second.push_back(frames[i]);
        commits += frames[i].commit;
    }
    ASSERT_GE(second.size(), 3u);
    ASSERT_TRUE(second.back().commit);

    auto withWal = [&](std::function<void(std::string&)> change) {
        // Copies the change, because the case runs long after withWal has returned. The recorded
        // saves outlive the cases and are captured by reference, which spares a copy for each
        // case.
        return [=, &three](const fs::path& f) {
            Snapshot s = three;
            change(s.wal);
            restore(f, s);
        };
    };
    // A save whose commit failed at its sync and was tried again, smaller: the failed one's
    // frames from the retry's end on stay in the WAL, its commit frame intact on its own chain.
    auto retriedSave = [&](const fs::path& f) {
        TempDir a, b;
        const fs::path fa = storeFileIn(a.path()), fb = storeFileIn(b.path());
        Snapshot base;
        std::string failed;
        {
            auto store = openSqliteStore(fa);
            for (const auto& [key, value] : stateAfter(1)) put(*store, key, value);
            ASSERT_TRUE(store->save());
            base = snapshot(fa);
            store->setString("game", std::string(20000, 'x'));
            ASSERT_TRUE(store->save());
            failed = readFile(fs::path(fa) += "-wal");
        }
        restore(fb, base);
        std::string retried;
        {
            auto store = openSqliteStore(fb);
            store->setInt("best", 99);
            ASSERT_TRUE(store->save());
            retried = readFile(fs::path(fb) += "-wal");
        }
        // The larger save must reach well past the retry, or no old frames would be left behind it
        // to test with.
        ASSERT_GT(walFrames(failed).size(), walFrames(retried).size() + 2);
        // Both logs grew from the same base. The tail is cut at the retry's length, so its frames
        // continue a checksum chain that the retry has replaced, and they must be passed over
        // without a word in the log.
        restore(f, {base.db, retried + failed.substr(retried.size())});
    };

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        C condition;
        std::optional<Entries> keys;        // nullopt: checked by `check`
        std::vector<std::string> logParts;  // all in one line; none: no line at all
        const char* asideSuffix = nullptr;  // a file beside the store whose name holds this
        std::function<void(const fs::path&, const KeyValueStore&)> check = nullptr;
    };
    const std::string garbage = randomBytes(4096, 1);
    const Case cases[] = {
        {"intact", [&](const fs::path& f) { restore(f, three); }, C::Fine, stateAfter(3), {}},
        {"last commit frame: its header written, its page not",
         withWal([&](std::string& w) { w.resize(last.at + 24); }),
         C::Fine,
         stateAfter(2),
         {}},
        {"last commit frame: half its page written",
         withWal([&](std::string& w) { w.resize(last.at + 24 + pageSize / 2); }),
         C::Fine,
         stateAfter(2),
         {}},
        {"last commit frame: its page still zeros",
         withWal([&](std::string& w) { std::fill_n(w.begin() + last.at + 24, pageSize, '\0'); }),
         C::Fine,
         stateAfter(2),
         {}},
        {"last save without its commit frame",
         withWal([&](std::string& w) { w.resize(last.at); }),
         C::Fine,
         stateAfter(2),
         {}},
        {"a failed save's frames behind its retry",
         retriedSave,
         C::Fine,
         Entries{{"best", 99}, {"game", std::string(3000, '1')}, {"theme", 2}},
         {}},
        {"a middle frame damaged, later saves intact",
         withWal([&](std::string& w) { w[second[1].at + 24 + 100] ^= 0x20; }),
         C::RolledBack,
         stateAfter(1),
         {"lost save 3 to damage", "resumed save 1"},
         "-wal.damaged-"},
        {"the log's header damaged",
         withWal([](std::string& w) { w[13] ^= 0x01; }),
         C::RolledBack,
         stateAfter(1),
         {"damaged header", "moved it to"},
         "-wal.damaged-"},
        {"the log's header torn as the log starts afresh over saves the file holds",
         [&](const fs::path& f) {
             TempDir a;
             const fs::path fa = storeFileIn(a.path());
             // Taken while it is open: closing folds the log and removes it.
             auto store = openSqliteStore(fa);
             for (int n = 1; n <= 3; ++n) {
                 for (const auto& [key, value] : stateAfter(n)) put(*store, key, value);
                 ASSERT_TRUE(store->save());
             }
             // Folds all three saves, so the header broken below stands over nothing that the file
             // lacks. That is why the store counts as fine here, while the same flipped bit with
             // unfolded saves rolls back.
             ASSERT_TRUE(store->tidy());
             Snapshot folded = snapshot(fa);
             ASSERT_GE(folded.wal.size(), 32u + 24u);
             folded.wal[13] ^= 0x01;  // the checkpoint count, in the header's first half
             restore(f, folded);
         },
         C::Fine,
         stateAfter(3),
         {"torn header", "the file holds already"}},
        {"another store's log beside the file",
         [&](const fs::path& f) {
             TempDir other;
             const Snapshot theirs = recordThreeSaves(other.path());
             // Both stores were recorded through the same steps and hold the same entries, so the
             // contents can't tell their logs apart. The file falls back to save 1, the one folded
             // into it.
             restore(f, {three.db, theirs.wal});
         },
         C::Fine,
         stateAfter(1),
         {"written for another file", "moved it to"},
         "-wal.foreign-"},
        {"a log that does not follow its file, neither with a file id",
         [&](const fs::path& f) {
             TempDir a, b;
             // The first file stands at save 2 with an empty log. The other was folded at 7 and
             // its log holds saves 8 and 9, so a log starting at 8 can't continue a file at 2.
             const Snapshot mine = legacyStore(a.path(), 2, 0),
                            theirs = legacyStore(b.path(), 7, 2);
             restore(f, {mine.db, theirs.wal});
         },
         C::Fine,
         Entries{{"name", std::string("legacy")}, {"theme", 4}},
         {"does not follow the file", "starts at save 8", "holds save 2"},
         "-wal.foreign-"},
        {"today's store, its last saves in its log",
         [&](const fs::path& f) {
             TempDir a;
             // The file stands at save 2 and its log holds 3, 4 and 5, which follow directly. The
             // last of them wrote best = 3.
             restore(f, legacyStore(a.path(), 2, 3));
         },
         C::Fine,
         Entries{{"best", 3}, {"name", std::string("legacy")}, {"theme", 4}},
         {},
         nullptr,
         [](const fs::path& f, const KeyValueStore&) {
             // It gets a file id, so that a log can be told from another file's.
             const auto id = RawDb(f).column("PRAGMA application_id");
             ASSERT_EQ(id.size(), 1u);
             EXPECT_NE(id[0], "0");
         }},
        {"the log is a folder",
         [&](const fs::path& f) {
             // The file without its log holds save 1. The folder in the log's place keeps a new
             // log from being made, so the store can be read but not saved.
             writeFile(f, three.db);
             fs::create_directory(fs::path(f) += "-wal");
         },
         C::ReadOnly,
         stateAfter(1),
         {"write-ahead log", "is a folder"}},
        {"the file is a folder",
         [](const fs::path& f) { fs::create_directory(f); },
         C::MemoryOnly,
         Entries{},
         {"is a folder", "in memory only"}},
        {"a pipe where the file should be",
         [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         C::MemoryOnly,
         Entries{},
         {"not a regular file", "in memory only"}},
        {"not a database file, with a log and an index beside it",
         [&](const fs::path& f) {
             writeFile(f, garbage);
             writeFile(fs::path(f) += "-wal", randomBytes(8192, 2));
             writeFile(fs::path(f) += "-shm", randomBytes(32768, 3));
         },
         C::MovedAside,
         Entries{},
         {"damaged", "not a database file", "started an empty store"},
         nullptr,
         [](const fs::path& f, const KeyValueStore&) {
             // They belong to it, and go with it.
             const auto moved = corruptFilesIn(f.parent_path());
             ASSERT_EQ(moved.size(), 1u);
             EXPECT_EQ(readFile(fs::path(moved[0]) += "-wal"), randomBytes(8192, 2));
             EXPECT_TRUE(fs::exists(fs::path(moved[0]) += "-shm"));
         }},
        {"kv table of another shape",
         [](const fs::path& f) {
             RawDb(f).exec(
                 "CREATE TABLE kv (key TEXT PRIMARY KEY, value); "
                 "INSERT INTO kv VALUES ('a', 1)");
         },
         C::MovedAside,
         Entries{},
         {"damaged", "unexpected layout", "started an empty store"}},
        {"someone else's table",
         [](const fs::path& f) { RawDb(f).exec("CREATE TABLE scores (name, points)"); },
         C::MovedAside,
         Entries{},
         {"damaged", "unexpected table 'scores'"}},
        {"a damaged page among many",
         [](const fs::path& f) {
             {
                 auto store = openSqliteStore(f);
                 // Counting from 1000 gives all keys the same width, so key order is number order
                 // and key1000 and key1399 are the two ends of the table.
                 for (int i = 0; i < 400; ++i)
                     store->setString("key" + std::to_string(1000 + i), std::string(100, 'v'));
                 ASSERT_TRUE(store->save());
             }
             // The block above has closed the store, which folded its log, so the file alone now
             // holds all 400 entries.
             std::string bytes = readFile(f);
             const size_t pages = bytes.size() / 4096;
             ASSERT_GT(pages, 8u);
             // Overwrites one whole page in the middle: of 12 pages, the one at index 6, bytes
             // 24576 to 28671. Entries on the other pages must still be found, which is why the
             // check asks for at least 300 but fewer than 400.
             for (size_t i = pages / 2 * 4096; i < (pages / 2 + 1) * 4096; ++i)
                 bytes[i] = static_cast<char>(i * 7);
             writeFile(f, bytes);
         },
         C::Salvaged,
         std::nullopt,
         {"damaged", "that still read into a new store"},
         nullptr,
         [](const fs::path&, const KeyValueStore& s) {
             const Entries all = s.all();
             EXPECT_GE(all.size(), 300u);
             EXPECT_LT(all.size(), 400u);
             for (const auto& [key, value] : all)
                 EXPECT_EQ(value, StoreValue(std::string(100, 'v'))) << key;
             // Both ends of the key range read, beyond the damaged page.
             EXPECT_TRUE(s.hasKey("key1000"));
             EXPECT_TRUE(s.hasKey("key1399"));
         }},
        // Every row reads, but the next write would build on the broken list.
        {"damaged free-page list",
         [](const fs::path& f) {
             {
                 auto store = openSqliteStore(f);
                 for (int i = 0; i < 400; ++i) {
                     store->setString("key" + std::to_string(i), std::string(100, 'v'));
                 }
                 store->save();
                 // The first save gave the entries their pages. Deleting all but key0 and key1 in
                 // a second one empties most of those pages and puts them on the free list.
                 for (int i = 2; i < 400; ++i) store->deleteKey("key" + std::to_string(i));
                 store->save();
             }
             std::string bytes = readFile(f);
             auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
             // SQLite's file header keeps the page size at offset 16 and the first page of the
             // free list at offset 32, both big-endian.
             const size_t pageSize = byte(16) << 8 | byte(17);
             const size_t trunk = byte(32) << 24 | byte(33) << 16 | byte(34) << 8 | byte(35);
             // A list page of 0 means there is none. Pages count from 1, so page n starts at (n -
             // 1) times the page size. The number of entries on a list page is the four bytes at
             // offset 4, so 0x7f in the third of them claims at least 32512.
             ASSERT_GT(trunk, 1u) << "no free pages to damage";
             // Claim far more free pages than the file holds.
             bytes[(trunk - 1) * pageSize + 6] = 0x7f;
             writeFile(f, bytes);
         },
         C::Salvaged,
         Entries{{"key0", std::string(100, 'v')}, {"key1", std::string(100, 'v')}},
         {"damaged", "integrity check", "carried the 2 entries"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const fs::path f = storeFileIn(caseDir.path());
        c.make(f);
        // A failed assertion inside make() leaves only that lambda. Without this check the test
        // would go on with a store that was not set up.
        if (HasFatalFailure()) return;
        // Asks for the file's kind first, because opening a pipe for reading would block until
        // somebody writes to it.
        auto contents = [](const fs::path& p) {
            return fs::is_regular_file(p) ? readFile(p) : std::string();
        };
        const std::string original = contents(f);
        const std::string originalWal = contents(fs::path(f) += "-wal");
        // Building the case may open stores of its own, and their messages are not the ones under
        // test.
        clearLog();

        auto store = openSqliteStore(f);
        EXPECT_EQ(store->condition(), c.condition) << dumpLog();
        if (c.keys) {
            EXPECT_EQ(store->all(), *c.keys) << dumpLog();
        }
        if (c.logParts.empty()) {
            // A torn last save is an ordinary outcome of a kill, so it must pass without any line,
            // and so must an intact store.
            EXPECT_TRUE(logLines().empty()) << dumpLog();
        } else {
            std::vector<std::string> parts = c.logParts;
            // The line has to name the store's path along with the expected parts.
            parts.push_back(f.string());
            bool found = false;
            for (const auto& line : logLines()) {
                bool all = true;
                for (auto p : parts) all = all && line.find(p) != std::string::npos;
                found = found || all;
            }
            EXPECT_TRUE(found) << dumpLog();
        }
        // What is set aside is kept as it was.
        const auto moved = corruptFilesIn(caseDir.path());
        const bool movedWhole = c.condition == C::MovedAside || c.condition == C::Salvaged;
        ASSERT_EQ(moved.size(), movedWhole ? 1u : 0u);
        if (movedWhole) {
            EXPECT_EQ(readFile(moved[0]), original);
        }
        if (c.asideSuffix) {
            std::vector<fs::path> aside;
            for (const auto& e : fs::directory_iterator(caseDir.path()))
                if (e.path().filename().string().find(c.asideSuffix) != std::string::npos)
                    aside.push_back(e.path());
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readFile(aside[0]), originalWal);
        }
        // Runs before the entry "after" is added and while the store is still open, so it sees the
        // store just as the open left it.
        if (c.check) c.check(f, *store);

        // Stores that are read-only or in memory have no file to carry on with, so the rest
        // doesn't apply to them.
        if (!store->canSave()) continue;
        // And the store goes on: the next save lands, and so does one after a reopen.
        store->setInt("after", 1);
        ASSERT_TRUE(store->save());
        const Entries before = store->all();
        store.reset();
        store = openSqliteStore(f);
        EXPECT_EQ(store->all(), before);
        // The condition tells how this open went, not what happened earlier. A salvaged store
        // reads as fine the next time.
        EXPECT_EQ(store->condition(), C::Fine);
    }
}

TEST_F(StoreDamaged, AnEarlierMovedAsideFileIsNeverOverwritten) {
    for (unsigned seed : {1u, 2u, 3u}) {
        writeFile(file, randomBytes(4096, seed));
        // The returned store is dropped at once, which closes it. The open has moved the bytes
        // aside and left an empty store in their place, and the next line removes that so that the
        // next round starts clean of it.
        openSqliteStore(file);
        removeQuietly(file);
    }
    const auto moved = corruptFiles();
    ASSERT_EQ(moved.size(), 3u);
    // Compares contents and not names. The three moves follow one another at once, so the names
    // have to differ even then, or one file would replace another.
    std::set<std::string> contents;
    for (const auto& p : moved) contents.insert(readFile(p));
    EXPECT_EQ(contents, (std::set<std::string>{randomBytes(4096, 1), randomBytes(4096, 2),
                                               randomBytes(4096, 3)}));
}

using StoreOpen = StoreFile;

TEST_F(StoreOpen, MakesItsOwnFolderOnly) {
    const fs::path inside = dir.path() / "data" / "zentrel.db";
    auto store = openSqliteStore(inside);
    store->setInt("x", 1);
    ASSERT_TRUE(store->save());
    EXPECT_TRUE(fs::exists(inside));
    // Opened while the first store is still open, so the value is read through a second connection
    // to the same file.
    EXPECT_EQ(openSqliteStore(inside)->getInt("x"), 1);

    // A mistyped folder leaves no tree behind: the game plays on in memory.
    const fs::path deep = dir.path() / "a" / "b" / "zentrel.db";
    // Two levels are missing here, against one above. Only the last folder is made for a path
    // given like this.
    store = openSqliteStore(deep);
    EXPECT_EQ(store->condition(), KeyValueStore::Condition::MemoryOnly);
    EXPECT_TRUE(logHas({"cannot use", deep.string(), "does not exist"})) << dumpLog();
    EXPECT_FALSE(fs::exists(dir.path() / "a"));
}

TEST_F(StoreOpen, UnusableFolderFallsBackToMemory) {
    // A file where the folder should be stops even root.
    writeFile(dir.path() / "blocker", "x");
    const fs::path inside = dir.path() / "blocker" / "zentrel.db";
    auto store = openSqliteStore(inside);
    EXPECT_TRUE(logHas({"cannot use", inside.string()})) << dumpLog();
    store->setInt("x", 5);
    // The fallback reports success although nothing is kept on disk, so callers need no special
    // path. The condition is what tells them apart.
    EXPECT_TRUE(store->save());
    EXPECT_EQ(store->getInt("x"), 5);
    EXPECT_EQ(readFile(dir.path() / "blocker"), "x");
}

TEST_F(StoreOpen, LockedFileIsLeftAloneNotMovedAside) {
    {
        auto store = openSqliteStore(file);
        store->setInt("progress", 12);
        ASSERT_TRUE(store->save());
    }
    {
        RawDb other(file);
        // In WAL mode BEGIN EXCLUSIVE alone still lets readers in. The exclusive locking mode
        // keeps them out too, so the store can't even read the file.
        ASSERT_EQ(other.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                             "INSERT INTO kv VALUES ('other', 'int', 1)"),
                  "");
        clearLog();
        auto store = openSqliteStore(file);
        EXPECT_TRUE(logHas({"cannot use", file.string(), "locked"})) << dumpLog();
        EXPECT_FALSE(store->hasKey("progress"));
        // Takes back the inserted row. The reopen below must find the file as the first store left
        // it.
        other.exec("ROLLBACK");
    }
    EXPECT_TRUE(corruptFiles().empty());
    EXPECT_EQ(openSqliteStore(file)->getInt("progress"), 12);
}

TEST_F(StoreOpen, UnreadableEntriesAreSkippedNotFatal) {
    {
        auto store = openSqliteStore(file);
        store->setInt("good", 5);
        ASSERT_TRUE(store->save());
    }
    // Each row fails in its own way: text under an int type, 4294967296 (2 to the power 32, which
    // a 32-bit int would cut to 0), and a type name the store doesn't have. The good entry beside
    // them must still load.
    ASSERT_EQ(RawDb(file).exec("INSERT INTO kv VALUES ('text as int', 'int', 'x'), "
                               "('too big', 'int', 4294967296), ('no such type', 'bool', 1)"),
              "");
    clearLog();
    auto store = openSqliteStore(file);
    EXPECT_EQ(store->all(), (Entries{{"good", 5}}));
    EXPECT_TRUE(logHas({file.string(), "skipped 3"})) << dumpLog();
    EXPECT_TRUE(corruptFiles().empty());
}

using StoreSaveFailure = StoreFile;

TEST_F(StoreSaveFailure, KeepsPendingChangesUntilASaveSucceeds) {
    // Shared between each case's fail and recover steps, which capture them by reference, so they
    // have to outlive the table.
    std::unique_ptr<RawDb> locker;
    rlimit savedLimit{};
    struct sigaction savedSignal {};
    struct Case {
        const char* name;
        std::function<void()> fail, recover;
        const char* message;
    };
    const Case cases[] = {
        {"locked by another writer",
         [&] {
             // Takes the write lock but leaves reading open. Dropping the connection in the
             // recover step ends its transaction and frees the lock.
             locker = std::make_unique<RawDb>(file);
             ASSERT_EQ(locker->exec("BEGIN IMMEDIATE"), "");
         },
         [&] { locker.reset(); }, "database is locked"},
        // A file size limit fails writes as a full disk would, and stops root too.
        {"file size limit",
         [&] {
             // A write beyond the limit raises SIGXFSZ, which by default ends the process.
             // Ignored, it turns into a failed write that the store can report.
             struct sigaction ignore {};
             ignore.sa_handler = SIG_IGN;
             sigaction(SIGXFSZ, &ignore, &savedSignal);
             getrlimit(RLIMIT_FSIZE, &savedLimit);
             rlimit small = savedLimit;
             // 256 KiB is well under the 1 MiB blob, so the save must hit the limit. The hard
             // limit stays as it was, because an ordinary process can't raise that again.
             small.rlim_cur = 256 * 1024;
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&] {
             // The limit goes first. With the signal's old handling back while the limit still
             // holds, a write past it would end the process.
             setrlimit(RLIMIT_FSIZE, &savedLimit);
             sigaction(SIGXFSZ, &savedSignal, nullptr);
         },
         "disk I/O error"},
        // Refused on the last key written, so the earlier ones are already in the transaction.
        {"write refused mid-transaction",
         [&] {
             ASSERT_EQ(RawDb(file).exec("CREATE TRIGGER refuse BEFORE INSERT ON kv "
                                        "WHEN new.key = 'score' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"),
                       "");
         },
         [&] { RawDb(file).exec("DROP TRIGGER refuse"); }, "refused by test"},
    };
    const std::string blob(1 << 20, 'b');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeQuietly(file);
        auto store = openSqliteStore(file);
        store->setInt("kept", 1);
        ASSERT_TRUE(store->save());

        store->setInt("score", 42);
        store->setString("blob", blob);
        store->deleteKey("kept");
        clearLog();
        c.fail();
        // The result is kept and the obstacle removed before anything is checked, so the checks
        // don't run under a file size limit or against a lock.
        const bool saved = store->save();
        c.recover();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(logHas({"could not save", file.string(), c.message})) << dumpLog();
        // Said on screen while it lasts, and no longer once a save lands.
        EXPECT_FALSE(store->canSave());
        EXPECT_TRUE(store->hasPendingChanges());
        EXPECT_EQ(store->getInt("score"), 42);
        // All or nothing: neither "blob" nor "score" is in the file, and "kept", deleted in the
        // same save, is still there.
        EXPECT_EQ(RawDb(file).column("SELECT key FROM kv"), std::vector<std::string>{"kept"})
            << "a failed save left part of its changes";

        // Nothing is set again before this save, so all three changes must come from what the
        // failed one left pending.
        ASSERT_TRUE(store->save());
        EXPECT_FALSE(store->hasPendingChanges());
        EXPECT_EQ(store->condition(), KeyValueStore::Condition::Fine);
        store = openSqliteStore(file);
        EXPECT_EQ(store->getInt("score"), 42);
        EXPECT_EQ(store->getString("blob"), blob);
        EXPECT_FALSE(store->hasKey("kept"));
    }
}

// Opened read-only for want of room, the store saves again once there is room, and the notice
// that nothing is saved goes with that first save.
TEST_F(StoreSaveFailure, AStoreOpenedReadOnlySavesOnceTheVolumeLetsIt) {
    {
        auto store = openSqliteStore(file);
        store->setInt("best", 7);
        ASSERT_TRUE(store->save());
    }
    // Closing has folded the log and removed the side files, so the next open has to make them
    // anew, which is the step the limit blocks.
    ASSERT_FALSE(fs::exists(fs::path(file) += "-wal"));
    // The shared-memory index cannot be made under a file size limit, as on a full volume.
    struct sigaction ignore {
    }, savedSignal{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &savedSignal);
    rlimit savedLimit{};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    rlimit small = savedLimit;
    // Far below the 32 KiB that SQLite gives the shared-memory index, while reading the existing
    // database needs no write.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    clearLog();
    auto store = openSqliteStore(file);
    // Results are noted here and checked after the limit is lifted: an assertion that failed in
    // between would return with the whole process still limited.
    const auto opened = store->condition();
    store->setInt("best", 8);
    const bool savedWhileFull = store->save();
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    sigaction(SIGXFSZ, &savedSignal, nullptr);

    ASSERT_EQ(opened, KeyValueStore::Condition::ReadOnly) << dumpLog();
    EXPECT_EQ(store->getInt("best"), 8);
    EXPECT_FALSE(savedWhileFull);
    // Room alone doesn't change the condition; the store learns of it through the next save that
    // works.
    EXPECT_EQ(store->condition(), KeyValueStore::Condition::ReadOnly);
    store->setInt("theme", 3);
    // This save also carries best = 8, still pending from the attempt under the limit, as the
    // reopen below shows.
    EXPECT_TRUE(store->save()) << dumpLog();
    EXPECT_EQ(store->condition(), KeyValueStore::Condition::Fine);
    EXPECT_TRUE(logHas({file.string(), "can be written again"})) << dumpLog();
    store = openSqliteStore(file);
    EXPECT_EQ(store->all(), (Entries{{"best", 8}, {"theme", 3}}));
}

class StorePaths : public ::testing::Test {
  protected:
    void SetUp() override {
        // An unset variable is kept as nullopt, apart from one set to an empty string, so that
        // TearDown can restore either. TearDown runs after a failed assertion too.
        for (auto& [name, value] : saved) {
            const char* v = getenv(name);
            value = v ? std::optional<std::string>(v) : std::nullopt;
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved) set(name, value ? value->c_str() : nullptr);
    }
    static void set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::pair<const char*, std::optional<std::string>> saved[2] = {{"XDG_DATA_HOME", {}},
                                                                   {"HOME", {}}};
};

TEST_F(StorePaths, FollowsTheXdgDataHome) {
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // Without a usable $HOME the account's home stands in, never the current folder.
    const passwd* pw = getpwuid(getuid());
    // The expected path is worked out from the account database, as it differs between machines.
    // If there is no entry, or its home isn't absolute, an empty path is expected.
    const fs::path account = pw && pw->pw_dir && pw->pw_dir[0] == '/'
                                 ? fs::path(pw->pw_dir) / ".local/share/zentrel"
                                 : fs::path();
    // A variable counts only if it holds an absolute path: unset, empty and relative are all
    // passed over. The data home is tried first, then the home with .local/share below it, then
    // the account's home.
    const Case cases[] = {
        {"/data", "/home/p", "/data/zentrel"},
        {nullptr, "/home/p", "/home/p/.local/share/zentrel"},
        {"", "/home/p", "/home/p/.local/share/zentrel"},
        {"relative/dir", "/home/p", "/home/p/.local/share/zentrel"},
        {nullptr, nullptr, account},
        {nullptr, "", account},
        {"relative/dir", "relative/home", account},
    };
    for (const auto& c : cases) {
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(defaultStoreDirectory(), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    EXPECT_EQ(storeFileIn("/data/zentrel"), fs::path("/data/zentrel/zentrel.db"));
}

TEST_F(StorePaths, MakesOnlyOurFoldersUnderAnExistingBase) {
    TempDir base;
    const fs::path missing = base.path() / "no" / "such";
    const fs::path dataHome = base.path() / "xdg";
    fs::create_directory(dataHome);
    struct Case {
        const char* name;
        fs::path xdg, home;  // empty: unset
        fs::path made;       // empty: nothing is made, the store lives in memory
    };
    // In the last case a home exists but isn't used. A data home that is named and missing leads
    // to memory, not to a folder the player did not choose.
    const Case cases[] = {
        {"home exists", {}, base.path(), base.path() / ".local/share/zentrel"},
        {"data home exists", dataHome, missing, dataHome / "zentrel"},
        {"home does not exist", {}, missing, {}},
        {"data home does not exist", missing, base.path(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("XDG_DATA_HOME", c.xdg.empty() ? nullptr : c.xdg.c_str());
        set("HOME", c.home.empty() ? nullptr : c.home.c_str());
        clearLog();
        // The folder is worked out from the variables set just above, so this call has to stay
        // inside the loop.
        auto store = openSqliteStore(storeFileIn(defaultStoreDirectory()));
        if (c.made.empty()) {
            EXPECT_EQ(store->condition(), KeyValueStore::Condition::MemoryOnly);
            EXPECT_TRUE(logHas({"does not exist", "in memory only"})) << dumpLog();
        } else {
            EXPECT_EQ(store->condition(), KeyValueStore::Condition::Fine);
            EXPECT_TRUE(fs::is_regular_file(storeFileIn(c.made)));
        }
        EXPECT_FALSE(fs::exists(base.path() / "no"));
        // The store is closed before its folder is deleted. Removing what was made lets the next
        // case show that it makes its own; the data home itself stays, because a case needs it to
        // exist.
        store.reset();
        std::error_code ec;
        fs::remove_all(base.path() / ".local", ec);
        fs::remove_all(dataHome / "zentrel", ec);
    }
}

using StorePrefs = StoreFile;

TEST_F(StorePrefs, IsMemoryUntilSetAndFreshAfterReset) {
    // Puts an empty memory store in place of whatever an earlier test left in the process-wide
    // prefs.
    setPrefs(nullptr);
    prefs().setInt("x", 1);
    EXPECT_TRUE(prefs().save());
    EXPECT_FALSE(fs::exists(file));

    setPrefs(openSqliteStore(file));
    // The value set in memory isn't carried over when the store is replaced.
    EXPECT_FALSE(prefs().hasKey("x"));
    prefs().setInt("y", 2);
    ASSERT_TRUE(prefs().save());
    EXPECT_EQ(RawDb(file).column("SELECT key FROM kv"), std::vector<std::string>{"y"});

    // Lets go of the file store before the fixture removes its folder, and leaves later tests with
    // prefs in memory.
    setPrefs(nullptr);
    EXPECT_TRUE(prefs().all().empty());
}

}  // namespace
}  // namespace engine
