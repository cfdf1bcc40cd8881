// The shared backend: a pool of connections, each with the statements prepared. Inserts of one mode
// take one transaction-scoped advisory lock, so that games commit one after another across every
// server on the database and each rank counts exactly the games committed before it.
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>

#include "server/schema.h"
#include "server/storage.h"

namespace server {
namespace {

// Arbitrary, fixed: the keys of this server's advisory locks.
constexpr int64_t kMigrationLock = 0x7a656e7472656c00;
// Gives "colour" the base key plus 2 and anything else plus 1, so inserts of different modes do
// not wait for each other, nor for a migration on the base key.
int64_t insertLock(const std::string& mode) {
    return kMigrationLock + (mode == "colour" ? 2 : 1);
}

// add, board and find reach the database through withConnection, which lends one pooled connection
// to one call at a time. Once built, idle_, missing_ and the connections lent out together make up
// the size of the pool.
class PostgresStore final : public GameStore {
  public:
    PostgresStore(const std::string& url, int connections) : url_(url) {
        try {
            auto first = connect();
            // The schema has to exist before prepare, since PostgreSQL checks each statement
            // against its tables.
            migrate(*first);
            prepare(*first);
            idle_.push_back(std::move(first));
            for (int i = 1; i < connections; ++i) idle_.push_back(prepared(connect()));
        } catch (const pqxx::failure& e) {
            throw StoreError(std::string("postgresql: ") + e.what());
        }
    }

    AddResult add(const NewGame& g) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            // Taken before the insert and held until the transaction ends. Without it two games
            // could each be ranked before the other was committed, and both miss one.
            w.exec_prepared("lock", insertLock(g.mode));
            AddResult r;
            pqxx::result ins = w.exec_prepared("insert", g.player, g.name, g.mode, g.day, g.seed,
                                               g.score, g.lines, g.record, g.address, g.receivedMs);
            if (ins.empty()) return r;  // rolled back on leaving
            r.stored = true;
            r.id = ins[0][0].as<int64_t>();
            // The new game's own score and id go in, and the count of games ahead of it comes
            // back: 3 ahead gives rank 4, none gives rank 1.
            pqxx::result n =
                g.day ? w.exec_prepared("rank_day", *g.day, g.mode, g.score, g.score, r.id)
                      : w.exec_prepared("rank_all", g.mode, g.score, g.score, r.id);
            r.rank = n[0][0].as<int64_t>() + 1;
            w.commit();
            return r;
        });
    }

    std::vector<BoardEntry> board(const std::optional<std::string>& day, const std::string& mode,
                                  int limit) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::read_transaction t(c);
            pqxx::result rows = day ? t.exec_prepared("board_day", *day, mode, limit)
                                    : t.exec_prepared("board_all", mode, limit);
            std::vector<BoardEntry> out;
            for (const auto& row : rows)
                out.push_back({static_cast<int64_t>(out.size()) + 1, row[0].as<int64_t>(),
                               row[1].as<std::string>(), row[2].as<int64_t>()});
            return out;
        });
    }

    std::optional<StoredGame> find(int64_t id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<StoredGame> {
            pqxx::read_transaction t(c);
            pqxx::result rows = t.exec_prepared("find", id);
            if (rows.empty()) return std::nullopt;
            const auto& row = rows[0];
            StoredGame g;
            g.id = row[0].as<int64_t>();
            g.player = row[1].as<std::string>();
            g.name = row[2].as<std::string>();
            g.mode = row[3].as<std::string>();
            // Reading a null as a string throws, so a game without a day is left as nullopt.
            if (!row[4].is_null()) g.day = row[4].as<std::string>();
            g.score = row[5].as<int64_t>();
            return g;
        });
    }

    std::string describe() const override {
        // Never the password: the log shows where, not how.
        auto at = url_.rfind('@');
        auto scheme = url_.find("://");
        if (at == std::string::npos || scheme == std::string::npos) return url_;
        // Keeps the scheme and what follows the last @, so an @ inside the password does not leave
        // part of it behind.
        return url_.substr(0, scheme + 3) + url_.substr(at + 1);
    }

  private:
    using Conn = std::unique_ptr<pqxx::connection>;

    Conn connect() { return std::make_unique<pqxx::connection>(url_); }

    // Prepared statements belong to one connection, so each new one passes through here before
    // add, board or find names them.
    static void prepare(pqxx::connection& c) {
        c.prepare("lock", "SELECT pg_advisory_xact_lock($1)");
        c.prepare("insert", kInsertGame);
        c.prepare("rank_day", kRankOnDay);
        c.prepare("rank_all", kRankAllTime);
        c.prepare("board_day", kBoardOfDay);
        c.prepare("board_all", kBoardAllTime);
        c.prepare("find", kFindGame);
    }
    static Conn prepared(Conn c) {
        prepare(*c);
        return c;
    }

    // Several servers may start on one database at once: the lock lets one migrate at a time.
    static void migrate(pqxx::connection& c) {
        // One transaction holds the steps and their version rows: if a step fails, all of it rolls
        // back and the next start begins from the same version.
        pqxx::work w(c);
        w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        pqxx::result v = w.exec("SELECT coalesce(max(version), 0) FROM schema_version");
        auto version = static_cast<size_t>(v[0][0].as<int64_t>());
        const auto& steps = migrations(Dialect::Postgres);
        if (version > steps.size())
            throw StoreError("postgresql: the database holds schema version " +
                             std::to_string(version) + ", newer than this server's");
        // The version is the number of steps already run, so it is also the index of the next: at
        // version 2 of 4, steps[2] and steps[3] run and record 3 and 4.
        for (size_t i = version; i < steps.size(); ++i) {
            w.exec(steps[i]);
            w.exec_params("INSERT INTO schema_version (version) VALUES ($1)",
                          static_cast<int64_t>(i + 1));
        }
        w.commit();
    }

    // A connection that broke is dropped and a new one made in its place on the next call.
    template <class F>
    auto withConnection(F&& f) -> decltype(f(std::declval<pqxx::connection&>())) {
        Conn c;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return !idle_.empty() || missing_ > 0; });
            if (!idle_.empty()) {
                c = std::move(idle_.back());
                idle_.pop_back();
            } else {
                // Claims the empty slot under the lock; the slow connect happens later, outside
                // it, so other calls can still take and return connections.
                --missing_;
            }
        }
        // Each way out of the call has to run this, or the pool would lose a slot and waiting
        // calls could hang. A null c, left by a failed connect, counts as missing too.
        auto giveBack = [&] {
            std::lock_guard lock(mutex_);
            if (c && c->is_open())
                idle_.push_back(std::move(c));
            else
                ++missing_;
            ready_.notify_one();
        };
        try {
            if (!c) c = prepared(connect());
            auto result = f(*c);
            giveBack();
            return result;
        } catch (const pqxx::failure& e) {
            giveBack();
            throw StoreError(std::string("postgresql: ") + e.what());
        } catch (...) {
            giveBack();
            throw;
        }
    }

    std::string url_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Conn> idle_;
    // Slots of the pool without a live connection, guarded by mutex_ like idle_.
    int missing_ = 0;
};

}  // namespace

std::unique_ptr<GameStore> openPostgresStore(const std::string& url, int connections) {
    return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace server
