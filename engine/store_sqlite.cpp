// The on-disk store: one SQLite table in WAL mode, synchronous=FULL, so a commit that returned is
// on disk and a kill mid-commit leaves the previous state.
#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>

#include "engine/log.h"
#include "engine/store.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Long enough to ride out another process's short write, short enough not to stall a frame
// for long when the file stays locked.
constexpr int kBusyTimeoutMs = 200;

// No declared type on value: any other would give it an affinity that rewrites what we store.
constexpr const char* kCreateTable =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID";

constexpr std::string_view kIntTag = "int";
constexpr std::string_view kFloatTag = "float";  // value holds the float's bits, exact for all
constexpr std::string_view kStringTag = "string";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Stmt prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Stmt(s);
}

void bindText(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* s, int column) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s, column));
    const int n = sqlite3_column_bytes(s, column);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

// Runs a statement to completion. Returns the step result: SQLITE_DONE on success.
int runToEnd(sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    return rc;
}

// Damage means the file itself is bad; anything else (locked, no permission, I/O) is a reason
// to leave the file alone.
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// The integrity report spans lines and can list every page; the log wants one short line.
std::string oneLine(std::string text) {
    constexpr size_t kMax = 160;
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

enum class OpenStatus { Ok, Damaged, Unavailable };

struct Opened {
    OpenStatus status = OpenStatus::Unavailable;
    std::string why;
    Db db;
    std::map<std::string, StoreValue, std::less<>> values;
    int unreadableRows = 0;
    std::string journalMode;
};

Opened failed(Opened& o, int rc, std::string why) {
    o.status = isDamage(rc) ? OpenStatus::Damaged : OpenStatus::Unavailable;
    o.why = std::move(why);
    o.db.reset();
    return std::move(o);
}

Opened damaged(Opened& o, std::string why) {
    o.status = OpenStatus::Damaged;
    o.why = std::move(why);
    o.db.reset();
    return std::move(o);
}

// The table we create, or a file with no tables yet; anything else is not ours to write into.
// Returns SQLite's result; `wrong` says what is off, `needsTable` marks a file without tables.
int checkLayout(sqlite3* db, bool& needsTable, std::string& wrong) {
    needsTable = false;
    Stmt tables = prepare(db,
                          "SELECT type, name FROM sqlite_master "
                          "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!tables) return sqlite3_errcode(db);
    int count = 0;
    int rc;
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
        ++count;
        if (columnText(tables.get(), 0) != "table" || columnText(tables.get(), 1) != "kv") {
            wrong = "unexpected " + columnText(tables.get(), 0) + " '" +
                    columnText(tables.get(), 1) + "'";
        }
    }
    if (rc != SQLITE_DONE) return rc;
    if (!wrong.empty()) return SQLITE_OK;
    if (count == 0) {
        needsTable = true;
        return SQLITE_OK;
    }

    // (name, declared type, primary key position) of each column, in order.
    struct Column {
        std::string name, type;
        int pk;
    };
    const Column expected[] = {{"key", "TEXT", 1}, {"type", "TEXT", 0}, {"value", "", 0}};
    Stmt info = prepare(db, "PRAGMA table_info(kv)");
    if (!info) return sqlite3_errcode(db);
    size_t n = 0;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const Column got{columnText(info.get(), 1), columnText(info.get(), 2),
                         sqlite3_column_int(info.get(), 5)};
        if (n >= std::size(expected) || got.name != expected[n].name ||
            got.type != expected[n].type || got.pk != expected[n].pk) {
            wrong = "table kv has an unexpected layout";
        }
        ++n;
    }
    if (rc != SQLITE_DONE) return rc;
    if (n != std::size(expected)) wrong = "table kv has an unexpected layout";
    return SQLITE_OK;
}

bool readRow(sqlite3_stmt* s, std::string& key, StoreValue& value) {
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return false;
    key = columnText(s, 0);
    const std::string tag = columnText(s, 1);
    const int kind = sqlite3_column_type(s, 2);
    if (tag == kIntTag && kind == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (v < INT_MIN || v > INT_MAX) return false;
        value = static_cast<int>(v);
        return true;
    }
    if (tag == kFloatTag && kind == SQLITE_INTEGER) {
        const sqlite3_int64 bits = sqlite3_column_int64(s, 2);
        if (bits < 0 || bits > UINT32_MAX) return false;
        value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        return true;
    }
    if (tag == kStringTag && (kind == SQLITE_TEXT || kind == SQLITE_BLOB)) {
        value = columnText(s, 2);
        return true;
    }
    return false;
}

Opened tryOpen(const fs::path& file) {
    Opened o;
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    o.db.reset(raw);
    if (rc != SQLITE_OK) {
        return failed(o, rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    }
    sqlite3* db = o.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing would otherwise fold a WAL into the file and delete it, even a damaged one that
    // is about to be moved aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Check before anything writes to the file, so a damaged one is moved aside untouched.
    {
        Stmt check = prepare(db, "PRAGMA quick_check");
        if (!check) return failed(o, sqlite3_errcode(db), sqlite3_errmsg(db));
        std::string first;
        int rows = 0;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            if (rows++ == 0) first = columnText(check.get(), 0);
        }
        if (rc != SQLITE_DONE) return failed(o, rc, sqlite3_errmsg(db));
        if (rows != 1 || first != "ok") return damaged(o, "integrity check: " + oneLine(first));
    }
    bool needsTable = false;
    std::string wrong;
    rc = checkLayout(db, needsTable, wrong);
    if (rc != SQLITE_OK) return failed(o, rc, sqlite3_errmsg(db));
    if (!wrong.empty()) return damaged(o, wrong);

    {
        Stmt wal = prepare(db, "PRAGMA journal_mode=WAL");
        if (!wal) return failed(o, sqlite3_errcode(db), sqlite3_errmsg(db));
        rc = sqlite3_step(wal.get());
        if (rc != SQLITE_ROW) return failed(o, rc, sqlite3_errmsg(db));
        o.journalMode = columnText(wal.get(), 0);
    }
    rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(o, rc, sqlite3_errmsg(db));
    if (needsTable) {
        rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(o, rc, sqlite3_errmsg(db));
    }

    Stmt load = prepare(db, "SELECT key, type, value FROM kv");
    if (!load) return failed(o, sqlite3_errcode(db), sqlite3_errmsg(db));
    while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
        std::string key;
        StoreValue value;
        if (readRow(load.get(), key, value)) {
            o.values.emplace(std::move(key), std::move(value));
        } else {
            ++o.unreadableRows;
        }
    }
    if (rc != SQLITE_DONE) return failed(o, rc, sqlite3_errmsg(db));
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    o.status = OpenStatus::Ok;
    return o;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

constexpr std::string_view kSideFiles[] = {"-wal", "-shm", "-journal"};

// Renames the file and its side files (they belong to it: the WAL may hold its latest commits)
// to a name no earlier move used. Returns the new name, or empty with `error` set.
fs::path moveAside(const fs::path& file, std::string& error) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string stamp = ".corrupt-" + std::to_string(now);
    fs::path dest = withSuffix(file, stamp);
    for (int n = 2;; ++n) {
        bool taken = present(dest);
        for (auto side : kSideFiles) taken = taken || present(withSuffix(dest, side));
        if (!taken) break;
        dest = withSuffix(file, stamp + "-" + std::to_string(n));
    }
    std::error_code ec;
    fs::rename(file, dest, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    for (auto side : kSideFiles) {
        if (!present(withSuffix(file, side))) continue;
        fs::rename(withSuffix(file, side), withSuffix(dest, side), ec);
        if (ec) {
            // A stale WAL left beside a new database would be replayed into it.
            error = "moved " + file.filename().string() + " but not its " + std::string(side) +
                    " file: " + ec.message();
            return {};
        }
    }
    return dest;
}

class SqliteStore final : public KeyValueStore {
  public:
    SqliteStore(fs::path file, Opened opened)
        : KeyValueStore(std::move(opened.values)),
          file_(std::move(file)),
          db_(std::move(opened.db)) {
        sqlite3* db = db_.get();
        begin_ = prepare(db, "BEGIN IMMEDIATE");
        commit_ = prepare(db, "COMMIT");
        upsert_ = prepare(db,
                          "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = "
                          "excluded.value");
        erase_ = prepare(db, "DELETE FROM kv WHERE key = ?1");
        clear_ = prepare(db, "DELETE FROM kv");
    }

    bool ready() const { return begin_ && commit_ && upsert_ && erase_ && clear_; }
    std::string error() const { return sqlite3_errmsg(db_.get()); }

  protected:
    bool commit(bool clearFirst, const Writes& writes) override {
        if (!stepOnce(begin_.get())) return fail(writes);
        if (clearFirst && !stepOnce(clear_.get())) return fail(writes);
        for (const auto& [key, value] : writes) {
            sqlite3_stmt* s = value ? upsert_.get() : erase_.get();
            bindText(s, 1, key);
            if (value) bindValue(s, *value);
            if (!stepOnce(s)) return fail(writes);
        }
        if (!stepOnce(commit_.get())) return fail(writes);
        return true;
    }

  private:
    static void bindValue(sqlite3_stmt* s, const StoreValue& value) {
        if (const int* i = std::get_if<int>(&value)) {
            bindText(s, 2, kIntTag);
            sqlite3_bind_int64(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            bindText(s, 2, kFloatTag);
            sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(*f));
        } else {
            bindText(s, 2, kStringTag);
            bindText(s, 3, std::get<std::string>(value));
        }
    }

    // Keeps the error message of a failed step for fail().
    bool stepOnce(sqlite3_stmt* s) {
        const int rc = runToEnd(s);
        if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_.get());
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE;
    }

    bool fail(const Writes& writes) {
        // Some errors (a full disk) end the transaction themselves.
        if (!sqlite3_get_autocommit(db_.get())) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        const size_t n = writes.size();
        log("store: could not save " + file_.string() + ": " + lastError_ + "; " +
            std::to_string(n) + (n == 1 ? " change" : " changes") + " kept for the next save");
        return false;
    }

    fs::path file_;
    Db db_;  // declared before the statements, so it is closed after them
    Stmt begin_, commit_, upsert_, erase_, clear_;
    std::string lastError_;
};

std::unique_ptr<KeyValueStore> inMemoryOnly(const fs::path& file, const std::string& why) {
    log("store: cannot use " + file.string() + " (" + why +
        "); settings and progress are kept in memory only this session");
    return openMemoryStore();
}

}  // namespace

std::unique_ptr<KeyValueStore> openSqliteStore(const fs::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) return inMemoryOnly(file, "cannot create its folder: " + ec.message());
    }

    Opened opened = tryOpen(file);
    if (opened.status == OpenStatus::Damaged) {
        std::string error;
        const fs::path dest = moveAside(file, error);
        if (dest.empty()) {
            return inMemoryOnly(file,
                                "damaged: " + opened.why + "; moving it aside failed: " + error);
        }
        log("store: " + file.string() + " is damaged (" + opened.why + "); moved it to " +
            dest.string() + " and started an empty store");
        opened = tryOpen(file);
    }
    if (opened.status != OpenStatus::Ok) return inMemoryOnly(file, opened.why);

    if (opened.journalMode != "wal") {
        log("store: " + file.string() + " cannot use write-ahead logging, using journal mode '" +
            opened.journalMode + "'");
    }
    if (opened.unreadableRows > 0) {
        log("store: " + file.string() + ": skipped " + std::to_string(opened.unreadableRows) +
            " unreadable entries");
    }
    auto store = std::make_unique<SqliteStore>(file, std::move(opened));
    if (!store->ready()) return inMemoryOnly(file, store->error());
    return store;
}

}  // namespace engine
