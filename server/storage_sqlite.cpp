// The embedded backend: one connection behind a lock, in WAL mode with full syncs, so a game is on
// disk when its transaction commits. Writes are one at a time, which also makes each rank exact:
// no other game can commit between an insert and the count that ranks it.
#include <sqlite3.h>

#include <mutex>

#include "server/schema.h"
#include "server/storage.h"

namespace server {
namespace {

// Owns one prepared statement. Not copyable, since two owners would finalize the same handle.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
            throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Binds, steps and resets, whatever happens between.
class Use {
  public:
    explicit Use(Statement& s) : s_(s.get()) {}
    // The reset ends the statement's hold on the database, and clearing keeps one call's values
    // out of the next, as the store's statements are shared between calls.
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // Parameters count from 1, while the columns read below count from 0.
    Use& bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Use& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before the step.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& bind(int i, const std::optional<std::string>& v) {
        if (v) return bind(i, *v);
        sqlite3_bind_null(s_, i);
        return *this;
    }
    // True while there is a row.
    bool step(sqlite3* db) {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    int64_t integer(int col) { return sqlite3_column_int64(s_, col); }
    std::string text(int col) {
        // The text is fetched before its length, because the fetch may convert the value and the
        // length is that of the result. The pointer dies with the next step or reset, hence the
        // copy; a NULL reads as an empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : "";
    }
    bool isNull(int col) { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

  private:
    sqlite3_stmt* s_;
};

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw StoreError("sqlite: " + msg);
    }
}

// A member of its own so that the handle is closed even when the SqliteStore constructor throws,
// as that class's destructor does not run then.
struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close_v2(db); }
};

class SqliteStore final : public GameStore {
  public:
    explicit SqliteStore(const std::string& path) : path_(path) {
        if (sqlite3_open_v2(path.c_str(), &conn_.db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            throw StoreError("sqlite: cannot open " + path + ": " +
                             (conn_.db ? sqlite3_errmsg(conn_.db) : "out of memory"));
        sqlite3_busy_timeout(conn_.db, 5000);
        exec(conn_.db, "PRAGMA journal_mode=WAL");
        exec(conn_.db, "PRAGMA synchronous=FULL");
        migrate();
        insert_ = std::make_unique<Statement>(conn_.db, kInsertGame);
        rankDay_ = std::make_unique<Statement>(conn_.db, kRankOnDay);
        rankAll_ = std::make_unique<Statement>(conn_.db, kRankAllTime);
        boardDay_ = std::make_unique<Statement>(conn_.db, kBoardOfDay);
        boardAll_ = std::make_unique<Statement>(conn_.db, kBoardAllTime);
        find_ = std::make_unique<Statement>(conn_.db, kFindGame);
    }
    ~SqliteStore() override {
        std::lock_guard lock(mutex_);
        insert_.reset();
        rankDay_.reset();
        rankAll_.reset();
        boardDay_.reset();
        boardAll_.reset();
        find_.reset();
    }

    AddResult add(const NewGame& g) override {
        std::lock_guard lock(mutex_);
        // IMMEDIATE takes the write lock now, so no other process can write between the insert and
        // the count. It stands outside the try because a failed BEGIN leaves nothing to roll back.
        exec(conn_.db, "BEGIN IMMEDIATE");
        try {
            AddResult r;
            {
                // The block ends this use before the commit: after returning a row the insert is
                // still running, and SQLite refuses to commit while a write is unfinished.
                Use ins(*insert_);
                ins.bind(1, g.player).bind(2, g.name).bind(3, g.mode).bind(4, g.day);
                ins.bind(5, g.seed).bind(6, g.score).bind(7, g.lines).bind(8, g.record);
                ins.bind(9, g.address).bind(10, g.receivedMs);
                if (ins.step(conn_.db)) {
                    r.stored = true;
                    r.id = ins.integer(0);
                }
            }
            if (r.stored) r.rank = rank(g, r.id);
            exec(conn_.db, r.stored ? "COMMIT" : "ROLLBACK");
            return r;
        } catch (...) {
            // Called directly, not through exec, so that a failure here cannot replace the error
            // being rethrown.
            sqlite3_exec(conn_.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::vector<BoardEntry> board(const std::optional<std::string>& day, const std::string& mode,
                                  int limit) override {
        // Reads take the lock as well, since the bindings and the current row live in statements
        // that all calls share.
        std::lock_guard lock(mutex_);
        Use q(day ? *boardDay_ : *boardAll_);
        // With a day the parameters are day 1, mode 2, limit 3; without one, mode 1 and limit 2.
        int i = 1;
        if (day) q.bind(i++, *day);
        q.bind(i, mode);
        q.bind(i + 1, static_cast<int64_t>(limit));
        std::vector<BoardEntry> out;
        while (q.step(conn_.db))
            out.push_back(
                {static_cast<int64_t>(out.size()) + 1, q.integer(0), q.text(1), q.integer(2)});
        return out;
    }

    std::optional<StoredGame> find(int64_t id) override {
        std::lock_guard lock(mutex_);
        Use q(*find_);
        q.bind(1, id);
        if (!q.step(conn_.db)) return std::nullopt;
        StoredGame g;
        g.id = q.integer(0);
        g.player = q.text(1);
        g.name = q.text(2);
        g.mode = q.text(3);
        if (!q.isNull(4)) g.day = q.text(4);
        g.score = q.integer(5);
        return g;
    }

    std::string describe() const override { return "sqlite:" + path_; }

  private:
    // Called by add with mutex_ held and its transaction open. The parameters are day, mode, score
    // twice and id, the day left out for the all-time count; 3 games ahead give rank 4.
    int64_t rank(const NewGame& g, int64_t id) {
        Use q(g.day ? *rankDay_ : *rankAll_);
        int i = 1;
        if (g.day) q.bind(i++, *g.day);
        q.bind(i, g.mode);
        q.bind(i + 1, g.score);
        q.bind(i + 2, g.score);
        q.bind(i + 3, id);
        q.step(conn_.db);
        return q.integer(0) + 1;
    }

    void migrate() {
        // A second process starting on the same file waits here, then reads the version the first
        // one left.
        exec(conn_.db, "BEGIN IMMEDIATE");
        try {
            exec(conn_.db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            int64_t version = 0;
            {
                Statement s(conn_.db, "SELECT max(version) FROM schema_version");
                Use q(s);
                // max over an empty table gives one NULL row, which leaves the version at 0.
                if (q.step(conn_.db) && !q.isNull(0)) version = q.integer(0);
            }
            const auto& steps = migrations(Dialect::Sqlite);
            if (version > static_cast<int64_t>(steps.size()))
                throw StoreError("sqlite: " + path_ + " holds schema version " +
                                 std::to_string(version) + ", newer than this server's");
            // At version 1 of 3, steps[1] and steps[2] run and record 2 and 3. Each step shares
            // the transaction with its version row, so neither is kept without the other.
            for (size_t v = static_cast<size_t>(version); v < steps.size(); ++v) {
                exec(conn_.db, steps[v]);
                Statement s(conn_.db, "INSERT INTO schema_version (version) VALUES (?)");
                Use q(s);
                q.bind(1, static_cast<int64_t>(v + 1));
                q.step(conn_.db);
            }
            exec(conn_.db, "COMMIT");
        } catch (...) {
            sqlite3_exec(conn_.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::string path_;
    Db conn_;
    std::mutex mutex_;
    // Declared after conn_, so they are destroyed before it, also when the constructor throws
    // halfway.
    std::unique_ptr<Statement> insert_, rankDay_, rankAll_, boardDay_, boardAll_, find_;
};

}  // namespace

std::unique_ptr<GameStore> openSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace server
