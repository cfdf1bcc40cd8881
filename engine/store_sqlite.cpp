// The on-disk store: one SQLite table in WAL mode, synchronous=FULL, so a commit that returned is
// on disk and a kill mid-commit leaves the previous state. A save syncs the WAL once; folding the
// WAL into the file (two more syncs) waits for a quiet moment.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "engine/bits.h"
#include "engine/log.h"
#include "engine/store.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Long enough to ride out another process's short write, short enough not to stall a frame
// for long when the file stays locked.
constexpr int kBusyTimeoutMs = 200;

// The WAL is folded into the file at quiet moments, so it holds a few saves at most; the limit
// trims it back after a larger one, which matters on a small or nearly full volume.
constexpr sqlite3_int64 kWalLimitBytes = 64 * 1024;

std::function<bool(int)>& faultHook() {
    static std::function<bool(int)> hook;
    return hook;
}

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

using Values = std::map<std::string, StoreValue, std::less<>>;

// StaleWal: the WAL beside the file is older than the file itself (left from an earlier copy,
// or its last save was already folded in); replaying it would resume an older game.
// NotADatabase: damaged past reading anything from it.
enum class OpenStatus { Ok, Damaged, NotADatabase, StaleWal, Unavailable };

struct Opened {
    OpenStatus status = OpenStatus::Unavailable;
    std::string why;
    Db db;
    Values values;
    int unreadableRows = 0;
    std::map<std::string, std::string, std::less<>> unreadable;  // key -> the row as found
    std::string journalMode;
    bool readOnly = false;
    int rc = SQLITE_OK;            // of the failure
    sqlite3_int64 generation = 0;  // counts saves; kept in the file header's user version
    int32_t fileId = 0;            // ties a WAL to its file; kept in the header's application id
};

// The steps of an open go on while they return true; one that stops leaves in `o` why, and
// false, so that it can `return failed(...)`.
bool failed(Opened& o, int rc, std::string why) {
    o.status = isDamage(rc) ? OpenStatus::Damaged : OpenStatus::Unavailable;
    o.rc = rc;
    o.why = std::move(why);
    o.db.reset();
    return false;
}

bool damaged(Opened& o, std::string why) {
    o.status = OpenStatus::Damaged;
    o.why = std::move(why);
    o.db.reset();
    return false;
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

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Reads at most `limit` bytes. A missing file reads as empty; anything that is not a plain file
// (a folder, a device, a pipe that would block) or cannot be read sets `error`. Never throws.
std::string readBytes(const fs::path& p, std::string& error, size_t limit = SIZE_MAX) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) error = p.string() + ": " + std::strerror(errno);
        return {};
    }
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = p.string() + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = p.string() + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
    } else {
        char buf[65536];
        while (out.size() < limit) {
            const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = p.string() + ": " + std::strerror(errno);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
constexpr size_t kUserVersionAt = 60;
constexpr size_t kApplicationIdAt = 68;
constexpr size_t kSchemaFormatAt = 44;  // 1..4, or 0 before any table exists

// What the file itself says before any WAL is applied; `valid` is false when it is not a
// database file (SQLite takes a file shorter than a page for an empty one and would write over
// it).
struct FileHeader {
    std::string error;  // could not be read at all
    bool empty = true;
    bool valid = false;
    uint32_t generation = 0;
    uint32_t fileId = 0;
};
FileHeader readHeader(const fs::path& file) {
    FileHeader h;
    const std::string text = readBytes(file, h.error, 100);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    h.empty = text.empty();
    // A schema format no SQLite reads is damage too: SQLite says so only as a plain error.
    h.valid = text.size() == 100 && std::memcmp(bytes, kMagic, sizeof kMagic) == 0 &&
              bigEndian32(bytes + kSchemaFormatAt) <= 4;
    if (h.valid) {
        h.generation = bigEndian32(bytes + kUserVersionAt);
        h.fileId = bigEndian32(bytes + kApplicationIdAt);
    }
    return h;
}

// SQLite's WAL checksum over `n` bytes (a multiple of 8), continuing from s.
void walChecksum(bool bigEndian, const unsigned char* p, size_t n, uint32_t s[2]) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint32_t a, b;
        if (bigEndian) {
            a = bigEndian32(p + i);
            b = bigEndian32(p + i + 4);
        } else {
            std::memcpy(&a, p + i, 4);
            std::memcpy(&b, p + i + 4, 4);
        }
        s[0] += a + s[1];
        s[1] += b + s[0];
    }
}

// What the WAL holds, as SQLite will read it: frames in order, each with the WAL's salts and a
// checksum that continues the one before; SQLite applies them up to the last commit frame before
// the first that fails, and drops the rest. A kill inside a save leaves exactly such a tail (a
// frame header without its page, a page half written, a save without its commit frame), and so
// does a save that failed and was rolled back (its frames stay, and the next save writes over
// their start only). Neither is damage. A save is lost to damage when a commit frame past the
// break is intact on its own chain (its checksum continues the stored one of the frame before)
// and is a later save than the state SQLite gives: each save writes the generation on the
// header page, which a save sorts first, so the frames a rolled-back save leaves behind its
// retry hold no header page, and a retry carries the same generation.
struct WalReport {
    std::string error;  // it could not be read
    bool damagedHeader = false;
    // The header is damaged and lostGeneration is the latest intact save behind it, if any.
    bool headerGenerations = false;
    bool applied = false;  // SQLite applies at least one commit from it
    // Of the header pages SQLite applies.
    std::optional<uint32_t> firstGeneration, lastGeneration, lastFileId;
    std::vector<uint32_t> fileIds;           // every nonzero one
    std::optional<uint32_t> lostGeneration;  // the latest save past the break, if intact
};
// A WAL's bytes as frames, and the checks SQLite makes of each.
struct WalFrames {
    static constexpr size_t kHeader = 32, kFrameHeader = 24;
    const unsigned char* bytes = nullptr;
    size_t count = 0;
    uint32_t pageSize = 0;
    bool bigEndian = false;

    const unsigned char* at(size_t i) const {
        return bytes + kHeader + i * (kFrameHeader + pageSize);
    }
    const unsigned char* page(const unsigned char* frame) const { return frame + kFrameHeader; }
    // Salted as the header is; any other is left from before the WAL last started afresh.
    bool ours(const unsigned char* f) const { return std::memcmp(f + 8, bytes + 16, 8) == 0; }
    bool verifies(const unsigned char* f, const uint32_t from[2]) const {
        uint32_t t[2] = {from[0], from[1]};
        walChecksum(bigEndian, f, 8, t);
        walChecksum(bigEndian, page(f), pageSize, t);
        return t[0] == bigEndian32(f + 16) && t[1] == bigEndian32(f + 20);
    }
};

// Sets up `frames` and the checksum the first frame continues; false when no frame is worth
// reading (too short, blank, or a header torn past reading its page size).
bool readWalHeader(const std::string& text, WalReport& r, WalFrames& frames, uint32_t sum[2]) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    if (text.size() < WalFrames::kHeader) return false;
    const uint32_t magic = bigEndian32(b);
    const uint32_t pageSize = bigEndian32(b + 8);
    const bool sizeOk = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    const bool bigEndian = (magic & 1) != 0;
    walChecksum(bigEndian, b, 24, sum);
    if ((magic & ~1u) != 0x377f0682 || !sizeOk || sum[0] != bigEndian32(b + 24) ||
        sum[1] != bigEndian32(b + 28)) {
        // All zeros is a WAL SQLite itself left blank; anything else held saves once.
        r.damagedHeader = std::any_of(text.begin(), text.end(), [](char c) { return c != 0; });
        // SQLite rewrites the header only when the log starts afresh, once the file holds all
        // of it: a header torn there still has the old salts and checksum in its second half,
        // and the saves they chain are ones the file has. Read them on that chain.
        if (!r.damagedHeader || !sizeOk) return false;
        r.headerGenerations = true;
        sum[0] = bigEndian32(b + 24);
        sum[1] = bigEndian32(b + 28);
    }
    frames.bytes = b;
    frames.pageSize = pageSize;
    frames.bigEndian = bigEndian;
    frames.count = (text.size() - WalFrames::kHeader) / (WalFrames::kFrameHeader + pageSize);
    return true;
}

// The header pages of one save: (generation, file id).
using SaveHeaders = std::vector<std::pair<uint32_t, uint32_t>>;

// What the commit frame that ends a save tells, by where the save stands: on the chain SQLite
// applies, past its break, or in a log whose own header is torn.
void takeCommit(WalReport& r, bool onChain, bool intact, const SaveHeaders& headers) {
    if (r.headerGenerations) {
        // SQLite applies none of it: every intact save in it is one the file may lack.
        if ((onChain || intact) && !headers.empty())
            r.lostGeneration = std::max(r.lostGeneration.value_or(0), headers.back().first);
    } else if (onChain) {
        r.applied = true;
        for (const auto& [generation, id] : headers) {
            if (!r.firstGeneration) r.firstGeneration = generation;
            r.lastGeneration = generation;
            r.lastFileId = id;
            if (id != 0 && std::find(r.fileIds.begin(), r.fileIds.end(), id) == r.fileIds.end())
                r.fileIds.push_back(id);
        }
    } else if (intact && !headers.empty()) {
        r.lostGeneration = std::max(r.lostGeneration.value_or(0), headers.back().first);
    }
}

WalReport checkWal(const fs::path& wal) {
    WalReport r;
    const std::string text = readBytes(wal, r.error);
    WalFrames frames;
    uint32_t sum[2] = {0, 0};
    if (!readWalHeader(text, r, frames, sum)) return r;
    bool onChain = true;  // still on the frames SQLite applies
    const unsigned char* previous = nullptr;
    SaveHeaders headers;  // of the save being read
    for (size_t i = 0; i < frames.count; ++i) {
        const unsigned char* f = frames.at(i);
        if (!frames.ours(f)) {
            onChain = false;
            previous = nullptr;
            headers.clear();
            continue;
        }
        bool intact;
        if (onChain) {
            intact = frames.verifies(f, sum);
            if (intact) {
                sum[0] = bigEndian32(f + 16);
                sum[1] = bigEndian32(f + 20);
            } else {
                onChain = false;
            }
        } else {
            intact = false;
            if (previous) {
                const uint32_t stored[2] = {bigEndian32(previous + 16), bigEndian32(previous + 20)};
                intact = frames.verifies(f, stored);
            }
        }
        previous = f;
        if (bigEndian32(f) == 1) {
            const unsigned char* page = frames.page(f);
            headers.emplace_back(bigEndian32(page + kUserVersionAt),
                                 bigEndian32(page + kApplicationIdAt));
        }
        if (bigEndian32(f + 4) == 0) continue;  // not a commit frame
        takeCommit(r, onChain, intact, headers);
        headers.clear();
    }
    return r;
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
        value = engine::bit_cast<float>(static_cast<uint32_t>(bits));
        return true;
    }
    if (tag == kStringTag && (kind == SQLITE_TEXT || kind == SQLITE_BLOB)) {
        value = columnText(s, 2);
        return true;
    }
    return false;
}

// A path as SQLite's URI form of it, for opening with URI parameters.
std::string fileUri(const fs::path& file) {
    std::string uri = "file:";
    for (char ch : file.string()) {
        if (ch == '%' || ch == '?' || ch == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
            uri += hex;
        } else {
            uri += ch;
        }
    }
    return uri;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// Random, so that two files never share one; never 0, which files from before it hold.
int32_t newFileId() {
    uint64_t seed;
    try {
        std::random_device random;
        seed = uint64_t{random()} << 32 | random();
    } catch (const std::exception&) {
        // No entropy source: the clock and the process tell runs apart well enough.
        seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (uint64_t(::getpid()) << 40);
    }
    std::mt19937_64 mix(seed);
    return std::uniform_int_distribution<int32_t>(1, INT32_MAX)(mix);
}

bool openConnection(Opened& o, const fs::path& file) {
    const fs::path walFile = withSuffix(file, "-wal");
    sqlite3* raw = nullptr;
    int flags = o.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    std::string name = file.string();
    std::error_code ec;
    if (o.readOnly && (fs::file_size(walFile, ec) == 0 || ec)) {
        // Without a WAL the file is the whole store; read as unchanging, SQLite needs no index
        // file, which a full disk or read-only folder would not let it make.
        name = fileUri(file) + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    o.db.reset(raw);
    if (rc != SQLITE_OK) return failed(o, rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3* db = o.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing would otherwise fold a WAL into the file and delete it, even a damaged one that
    // is about to be moved aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return true;
}

// Before anything writes to the file, so a damaged one is moved aside untouched.
bool checkContents(Opened& o, bool& needsTable) {
    sqlite3* db = o.db.get();
    Stmt check = prepare(db, "PRAGMA quick_check");
    if (!check) return failed(o, sqlite3_errcode(db), sqlite3_errmsg(db));
    std::string first;
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
        if (rows++ == 0) first = columnText(check.get(), 0);
    }
    if (rc != SQLITE_DONE) return failed(o, rc, sqlite3_errmsg(db));
    if (rows != 1 || first != "ok") return damaged(o, "integrity check: " + oneLine(first));
    std::string wrong;
    rc = checkLayout(db, needsTable, wrong);
    if (rc != SQLITE_OK) return failed(o, rc, sqlite3_errmsg(db));
    if (!wrong.empty()) return damaged(o, wrong);
    return true;
}

// The generation the WAL brings the file to; one below the file's own is a stale WAL.
bool readGeneration(Opened& o, const FileHeader& header) {
    sqlite3* db = o.db.get();
    Stmt version = prepare(db, "PRAGMA user_version");
    if (!version) return failed(o, sqlite3_errcode(db), sqlite3_errmsg(db));
    const int rc = sqlite3_step(version.get());
    if (rc != SQLITE_ROW) return failed(o, rc, sqlite3_errmsg(db));
    o.generation = sqlite3_column_int64(version.get(), 0);
    if (!header.empty && o.generation < sqlite3_int64{header.generation}) {
        o.status = OpenStatus::StaleWal;
        o.why = "a write-ahead log older than the file (save " + std::to_string(o.generation) +
                " over save " + std::to_string(header.generation) + ")";
        o.db.reset();
        return false;
    }
    return true;
}

bool setUpForWrites(Opened& o, bool needsTable) {
    sqlite3* db = o.db.get();
    Stmt wal = prepare(db, "PRAGMA journal_mode=WAL");
    if (!wal) return failed(o, sqlite3_errcode(db), sqlite3_errmsg(db));
    int rc = sqlite3_step(wal.get());
    if (rc != SQLITE_ROW) return failed(o, rc, sqlite3_errmsg(db));
    o.journalMode = columnText(wal.get(), 0);
    const std::string pragmas =
        "PRAGMA synchronous=FULL; PRAGMA journal_size_limit=" + std::to_string(kWalLimitBytes);
    rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(o, rc, sqlite3_errmsg(db));
    if (needsTable) {
        rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(o, rc, sqlite3_errmsg(db));
    }
    return true;
}

void readFileId(Opened& o) {
    sqlite3* db = o.db.get();
    if (Stmt id = prepare(db, "PRAGMA application_id"); id && sqlite3_step(id.get()) == SQLITE_ROW)
        o.fileId = sqlite3_column_int(id.get(), 0);
    if (!o.readOnly && o.fileId == 0) {
        // Files from before the id have none: each gets one at its first writable open. Should
        // that fail (a full disk), the store works as before and tries again next time.
        const int32_t id = newFileId();
        const std::string assign = "PRAGMA application_id=" + std::to_string(id);
        if (sqlite3_exec(db, assign.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) o.fileId = id;
    }
}

bool loadRows(Opened& o) {
    sqlite3* db = o.db.get();
    Stmt load = prepare(db, "SELECT key, type, value FROM kv");
    if (!load) return failed(o, sqlite3_errcode(db), sqlite3_errmsg(db));
    int rc;
    while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
        std::string key;
        StoreValue value;
        if (readRow(load.get(), key, value)) {
            o.values.emplace(std::move(key), std::move(value));
        } else {
            ++o.unreadableRows;
            // Kept by name: a reader that needs the key must not take it for a missing one.
            if (sqlite3_column_type(load.get(), 0) == SQLITE_TEXT)
                o.unreadable.emplace(columnText(load.get(), 0),
                                     oneLine("type '" + columnText(load.get(), 1) + "', value '" +
                                             columnText(load.get(), 2) + "'"));
        }
    }
    if (rc != SQLITE_DONE) return failed(o, rc, sqlite3_errmsg(db));
    return true;
}

Opened tryOpen(const fs::path& file, bool readOnly) {
    Opened o;
    o.readOnly = readOnly;
    const FileHeader header = readHeader(file);
    if (!header.error.empty()) {
        failed(o, SQLITE_CANTOPEN, header.error);
        return o;
    }
    if (!header.empty && !header.valid) {
        o.status = OpenStatus::NotADatabase;
        o.why = "not a database file";
        return o;
    }
    bool needsTable = false;
    if (!openConnection(o, file) || !checkContents(o, needsTable) || !readGeneration(o, header))
        return o;
    if (readOnly && needsTable) {
        failed(o, SQLITE_READONLY, "read-only and empty");
        return o;
    }
    if (!readOnly && !setUpForWrites(o, needsTable)) return o;
    readFileId(o);
    if (!loadRows(o)) return o;
    if (!readOnly) sqlite3_db_config(o.db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    o.status = OpenStatus::Ok;
    return o;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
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
    SqliteStore(fs::path file, Opened opened, Condition condition)
        : KeyValueStore(std::move(opened.values)), file_(std::move(file)) {
        location_ = file_;
        condition_ = condition;
        unreadable_ = std::move(opened.unreadable);
        attach(opened);
    }

    // Puts the loaded values in the store as changes, so that the first save writes them all.
    void carry(const Values& rows) {
        for (const auto& [key, value] : rows) {
            if (const int* i = std::get_if<int>(&value)) {
                setInt(key, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                setFloat(key, *f);
            } else {
                setString(key, std::get<std::string>(value));
            }
        }
    }

    bool ready() const { return begin_ && commit_ && upsert_ && erase_ && clear_; }
    std::string error() const { return sqlite3_errmsg(db_.get()); }

  protected:
    bool commit(bool clearFirst, const Writes& writes) override {
        if (readOnly_ && !reopenWritable()) {
            if (!toldReadOnly_)
                log("store: " + file_.string() +
                    " is open read-only; nothing is saved until it can be written");
            toldReadOnly_ = true;
            return false;
        }
        ++saves_;
        if (!stepOnce(begin_.get())) return fail(writes);
        if (clearFirst && !stepOnce(clear_.get())) return fail(writes);
        // The generation lets the next open tell a WAL that is older than the file.
        const std::string generation = "PRAGMA user_version=" + std::to_string(generation_ + 1);
        if (sqlite3_exec(db_.get(), generation.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            lastError_ = sqlite3_errmsg(db_.get());
            return fail(writes);
        }
        size_t n = 0;
        for (const auto& [key, value] : writes) {
            if (++n == writes.size() / 2 + 1 && faultHook() && faultHook()(saves_)) {
                lastError_ = "database or disk is full (test fault)";
                return fail(writes);
            }
            sqlite3_stmt* s = value ? upsert_.get() : erase_.get();
            bindText(s, 1, key);
            if (value) bindValue(s, *value);
            if (!stepOnce(s)) return fail(writes);
        }
        if (!stepOnce(commit_.get())) return fail(writes);
        ++generation_;
        // The notice that nothing is saved goes with the first save that lands.
        if (condition_ == Condition::ReadOnly) {
            condition_ = beforeFailing_;
            log("store: " + file_.string() + " saves again");
        }
        // Durable now, in the WAL. Folding it into the file waits for a quiet moment (fold()),
        // unless saves come so thick that the WAL would outgrow its limit before one comes.
        if (walBytes() > kWalLimitBytes / 2)
            sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
        return true;
    }

    bool fold() override {
        if (readOnly_ || !wal_) return true;
        sqlite3* db = db_.get();
        int logFrames = -1, folded = -1;
        // Passive: it never waits for another connection, and what it cannot fold stays safe.
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                      &folded) != SQLITE_OK ||
            folded < logFrames)
            return false;
        // A save that starts the WAL afresh writes and syncs its header first: two syncs.
        // Start it here instead, by rewriting the generation the file holds already, so that
        // the next save only appends. Should that fail, the next save starts it itself.
        if (logFrames > 0 && stepOnce(begin_.get())) {
            const std::string same = "PRAGMA user_version=" + std::to_string(generation_);
            if (sqlite3_exec(db, same.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
                !stepOnce(commit_.get()))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return true;
    }

  private:
    void attach(Opened& opened) {
        // The statements go before the connection they belong to.
        begin_.reset();
        commit_.reset();
        upsert_.reset();
        erase_.reset();
        clear_.reset();
        db_ = std::move(opened.db);
        readOnly_ = opened.readOnly;
        wal_ = opened.journalMode == "wal";
        generation_ = opened.generation;
        fileId_ = opened.fileId;
        sqlite3* db = db_.get();
        begin_ = prepare(db, "BEGIN IMMEDIATE");
        commit_ = prepare(db, "COMMIT");
        upsert_ = prepare(db,
                          "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = "
                          "excluded.value");
        erase_ = prepare(db, "DELETE FROM kv WHERE key = ?1");
        clear_ = prepare(db, "DELETE FROM kv");
        if (wal_) {
            if (Stmt size = prepare(db, "PRAGMA page_size");
                size && sqlite3_step(size.get()) == SQLITE_ROW)
                pageSize_ = sqlite3_column_int64(size.get(), 0);
            sqlite3_wal_hook(db, &SqliteStore::onWalCommit, this);
        }
    }

    // A store opened read-only (a full disk, a read-only folder) writes again once the volume
    // lets it, if the file is still the one it read: every change since open is pending.
    bool reopenWritable() {
        Opened o = tryOpen(file_, false);
        if (o.status != OpenStatus::Ok) return false;
        if (o.generation != generation_ || (fileId_ != 0 && o.fileId != fileId_)) {
            if (!toldChanged_)
                log("store: " + file_.string() +
                    " changed since it was read; this session does not write over it");
            toldChanged_ = true;
            return false;
        }
        Opened keep = std::move(o);
        attach(keep);
        if (!ready()) return false;
        log("store: " + file_.string() + " can be written again");
        return true;
    }

    // In place of SQLite's own checkpoint after a commit, which would sync on the way to the
    // player: it only notes how large the WAL has grown.
    static int onWalCommit(void* self, sqlite3*, const char*, int frames) {
        static_cast<SqliteStore*>(self)->walFrames_ = frames;
        return SQLITE_OK;
    }
    sqlite3_int64 walBytes() const {
        constexpr sqlite3_int64 kHeader = 32, kFrameHeader = 24;
        return walFrames_ == 0 ? 0 : kHeader + walFrames_ * (kFrameHeader + pageSize_);
    }

    static void bindValue(sqlite3_stmt* s, const StoreValue& value) {
        if (const int* i = std::get_if<int>(&value)) {
            bindText(s, 2, kIntTag);
            sqlite3_bind_int64(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            bindText(s, 2, kFloatTag);
            sqlite3_bind_int64(s, 3, engine::bit_cast<uint32_t>(*f));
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
        // Give back what the WAL holds beyond its limit, so that the next save finds room.
        sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (condition_ != Condition::ReadOnly) {
            beforeFailing_ = condition_;
            condition_ = Condition::ReadOnly;
        }
        const size_t n = writes.size();
        log("store: could not save " + file_.string() + ": " + lastError_ + "; " +
            std::to_string(n) + (n == 1 ? " change" : " changes") + " kept for the next save");
        return false;
    }

    fs::path file_;
    Db db_;  // declared before the statements, so it is closed after them
    bool readOnly_ = false;
    bool wal_ = false;
    bool toldReadOnly_ = false;
    bool toldChanged_ = false;
    Condition beforeFailing_ = Condition::Fine;
    sqlite3_int64 generation_ = 0;
    int32_t fileId_ = 0;
    sqlite3_int64 pageSize_ = 4096;
    int walFrames_ = 0;  // in the WAL since it last started afresh
    int saves_ = 0;
    Stmt begin_, commit_, upsert_, erase_, clear_;
    std::string lastError_;
};

class FallbackStore final : public KeyValueStore {
  public:
    FallbackStore() { condition_ = Condition::MemoryOnly; }

  protected:
    bool commit(bool, const Writes&) override { return true; }
};

std::unique_ptr<KeyValueStore> inMemoryOnly(const fs::path& file, const std::string& why) {
    log("store: cannot use " + file.string() + " (" + why +
        "); settings and progress are kept in memory only this session");
    return std::make_unique<FallbackStore>();
}

fs::path unusedName(const fs::path& file, const std::string& suffix) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string stem = suffix + "-" + std::to_string(now);
    fs::path dest = withSuffix(file, stem);
    for (int n = 2; present(dest); ++n) dest = withSuffix(file, stem + "-" + std::to_string(n));
    return dest;
}

// Moves a WAL (and its index) that must not be replayed to "<file>-wal.<label>-<unix time>".
bool moveWalAside(const fs::path& file, const std::string& label, std::string& where,
                  std::string& error) {
    const fs::path dest = unusedName(file, "-wal." + label);
    std::error_code ec;
    fs::rename(withSuffix(file, "-wal"), dest, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // The index describes the WAL just moved; SQLite rebuilds it.
    fs::remove(withSuffix(file, "-shm"), ec);
    where = dest.string();
    return true;
}

// Keeps a copy of a WAL whose latest saves SQLite will drop and write over.
bool copyWalAside(const fs::path& file, std::string& where, std::string& error) {
    const fs::path dest = unusedName(file, "-wal.damaged");
    std::error_code ec;
    fs::copy_file(withSuffix(file, "-wal"), dest, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    where = dest.string();
    return true;
}

// Why the WAL beside this file must not be applied to it, or "" when it may.
std::string walMismatch(const FileHeader& header, const WalReport& wal) {
    if (!wal.applied) return "";
    // A file gets its first page written before any WAL (it records the journal mode).
    if (header.empty) return "a write-ahead log without its file";
    if (header.fileId != 0) {
        const bool other = (wal.lastFileId && *wal.lastFileId != header.fileId) ||
                           std::any_of(wal.fileIds.begin(), wal.fileIds.end(),
                                       [&](uint32_t id) { return id != header.fileId; });
        if (other) return "a write-ahead log written for another file";
    }
    // Each save counts one on; a WAL starts afresh at the save the file holds, or the next.
    if (wal.firstGeneration && *wal.firstGeneration > header.generation + 1ull)
        return "a write-ahead log that does not follow the file (it starts at save " +
               std::to_string(*wal.firstGeneration) + ", the file holds save " +
               std::to_string(header.generation) + ")";
    return "";
}

// Every row that still reads from a damaged file. A scan stops at the first page it cannot
// read; a scan from the other end reads what lies beyond, and seeks into the gap between them
// find the pages there that still read.
class Salvage {
  public:
    explicit Salvage(const fs::path& file) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            db_.reset(raw);
            sqlite3_busy_timeout(raw, kBusyTimeoutMs);
            sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            forward_ = prepare(raw, "SELECT key, type, value FROM kv ORDER BY key");
            backward_ = prepare(raw, "SELECT key, type, value FROM kv ORDER BY key DESC");
            after_ = prepare(raw, "SELECT key, type, value FROM kv WHERE key > ?1 ORDER BY key");
        } else {
            sqlite3_close_v2(raw);
        }
    }

    Values run() {
        if (!forward_ || !backward_ || !after_) return {};
        std::string low;
        if (read(forward_.get(), nullptr, low)) return std::move(rows_);
        std::string high;
        sqlite3_stmt* s = backward_.get();
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) add(s, high);
        sqlite3_reset(s);
        // Past any key of ours when the end itself does not read.
        if (high.empty()) high = std::string(4, '\xff');
        probe(low, high, 0);
        return std::move(rows_);
    }
    int unreadable() const { return unreadable_; }

  private:
    // Reads on until the end, a key from `stop` on, or a failure; true at a clean end. `last`
    // follows the keys read.
    bool read(sqlite3_stmt* s, const std::string* stop, std::string& last) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (stop && columnText(s, 0) >= *stop) {
                rc = SQLITE_DONE;
                break;
            }
            add(s, last);
        }
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    void add(sqlite3_stmt* s, std::string& last) {
        std::string key;
        StoreValue value;
        last = columnText(s, 0);
        if (readRow(s, key, value)) {
            rows_.emplace(std::move(key), std::move(value));
        } else {
            ++unreadable_;
        }
    }
    // The keys between low and high, neither of which reads: seek into the middle of the gap
    // and read on from there.
    void probe(const std::string& low, const std::string& high, int depth) {
        constexpr int kMaxDepth = 40;
        if (depth > kMaxDepth || --budget_ < 0) return;
        const std::string mid = middle(low, high);
        if (!(low < mid && mid < high)) return;
        sqlite3_stmt* s = after_.get();
        bindText(s, 1, mid);
        std::string last;
        const bool clean = read(s, &high, last);
        sqlite3_clear_bindings(s);
        probe(low, mid, depth + 1);
        if (!clean) probe(last.empty() ? mid : last, high, depth + 1);
    }
    // Halfway between two keys, read as fractions in base 256.
    static std::string middle(const std::string& a, const std::string& b) {
        const size_t n = std::max(a.size(), b.size()) + 1;
        std::vector<unsigned> sum(n);
        unsigned carry = 0;
        for (size_t i = n; i-- > 0;) {
            const unsigned t = (i < a.size() ? static_cast<unsigned char>(a[i]) : 0u) +
                               (i < b.size() ? static_cast<unsigned char>(b[i]) : 0u) + carry;
            sum[i] = t & 0xff;
            carry = t >> 8;
        }
        std::string out(n, '\0');
        unsigned rest = carry;
        for (size_t i = 0; i < n; ++i) {
            const unsigned v = rest * 256 + sum[i];
            out[i] = static_cast<char>(v / 2);
            rest = v % 2;
        }
        while (!out.empty() && out.back() == '\0') out.pop_back();
        return out;
    }

    Db db_;
    Stmt forward_, backward_, after_;
    Values rows_;
    int unreadable_ = 0;
    int budget_ = 4000;  // seeks, each a few page reads
};

}  // namespace

void setStoreFaultHook(std::function<bool(int save)> hook) {
    faultHook() = std::move(hook);
}

// What SQLite must not apply of the WAL goes aside before it opens the file: a log written for
// another file, or one whose header or saves are damaged. Returns why the store cannot be used
// (a move that failed), or "".
std::string setAsideBadWal(const fs::path& file, KeyValueStore::Condition& condition) {
    const FileHeader header = readHeader(file);
    if (header.error.empty() && (header.valid || header.empty)) {
        const WalReport wal = checkWal(withSuffix(file, "-wal"));
        std::string where, error;
        const uint32_t state = wal.lastGeneration.value_or(header.generation);
        if (!wal.error.empty()) {
            // SQLite cannot use it either; the file alone is read below, if it can be.
            log("store: cannot read the write-ahead log of " + file.string() + ": " + wal.error);
        } else if (const std::string other = walMismatch(header, wal); !other.empty()) {
            if (!moveWalAside(file, "foreign", where, error))
                return "it has " + other + "; moving it aside failed: " + error;
            log("store: " + file.string() + " had " + other + "; moved it to " + where +
                " and kept the file");
        } else if (wal.damagedHeader && wal.headerGenerations &&
                   wal.lostGeneration.value_or(0) <= header.generation) {
            // A kill while the log started afresh: SQLite ignores it and writes a new one.
            log("store: " + file.string() +
                ": its write-ahead log has a torn header over saves the file holds already");
        } else if (wal.damagedHeader) {
            if (!moveWalAside(file, "damaged", where, error))
                return "its write-ahead log has a damaged header; moving it aside failed: " + error;
            log("store: " + file.string() +
                ": its write-ahead log has a damaged header; moved "
                "it to " +
                where + ", the file keeps the saves folded into it");
            condition = KeyValueStore::Condition::RolledBack;
        } else if (wal.lostGeneration && *wal.lostGeneration > state &&
                   state >= header.generation) {
            // SQLite resumes the save before the damage, whole, and writes over the rest.
            if (!copyWalAside(file, where, error)) where = "nowhere (" + error + ")";
            log("store: " + file.string() + ": its write-ahead log lost save " +
                std::to_string(*wal.lostGeneration) + " to damage; resumed save " +
                std::to_string(state) + " and kept a copy of the log in " + where);
            condition = KeyValueStore::Condition::RolledBack;
        }
    }
    return "";
}

// A damaged file goes aside with its side files; every row that still reads from it comes back
// in `salvaged`, for the new store. Returns why the store cannot be used, or "".
std::string setAsideDamagedFile(const fs::path& file, Opened& opened, Values& salvaged,
                                KeyValueStore::Condition& condition) {
    if (opened.status == OpenStatus::Damaged || opened.status == OpenStatus::NotADatabase) {
        std::string error;
        const fs::path dest = moveAside(file, error);
        if (dest.empty()) return "damaged: " + opened.why + "; moving it aside failed: " + error;
        int unreadable = 0;
        if (opened.status == OpenStatus::Damaged) {
            Salvage salvage(dest);
            salvaged = salvage.run();
            unreadable = salvage.unreadable();
        }
        const size_t n = salvaged.size();
        log("store: " + file.string() + " is damaged (" + opened.why + "); moved it to " +
            dest.string() +
            (n == 0 ? std::string(" and started an empty store")
                    : " and carried the " + std::to_string(n) + (n == 1 ? " entry" : " entries") +
                          " that still read into a new store") +
            (unreadable > 0 ? " (" + std::to_string(unreadable) + " unreadable)" : ""));
        condition =
            n == 0 ? KeyValueStore::Condition::MovedAside : KeyValueStore::Condition::Salvaged;
        opened = tryOpen(file, false);
    }
    return "";
}

std::unique_ptr<KeyValueStore> openSqliteStore(const fs::path& file) {
    if (file.has_parent_path()) {
        const std::string why = makeStoreDirectory(file.parent_path());
        if (!why.empty()) return inMemoryOnly(file, why);
    }

    auto condition = KeyValueStore::Condition::Fine;
    if (std::string why = setAsideBadWal(file, condition); !why.empty())
        return inMemoryOnly(file, why);

    Opened opened = tryOpen(file, false);
    if (opened.status == OpenStatus::StaleWal) {
        std::string where, error;
        if (!moveWalAside(file, "stale", where, error))
            return inMemoryOnly(file, opened.why + "; moving it aside failed: " + error);
        log("store: " + file.string() + " had " + opened.why + "; moved it to " + where +
            " and kept the file");
        condition = KeyValueStore::Condition::Fine;
        opened = tryOpen(file, false);
    }
    Values salvaged;
    if (std::string why = setAsideDamagedFile(file, opened, salvaged, condition); !why.empty())
        return inMemoryOnly(file, why);
    const int primary = opened.rc & 0xff;
    // Busy or locked: another writer is at work and reading past it could see half its save.
    const bool noWrites = primary != SQLITE_BUSY && primary != SQLITE_LOCKED;
    if (opened.status == OpenStatus::Unavailable && noWrites && present(file)) {
        // No room or no right to write: what the file holds is still the player's to see.
        const std::string why = opened.why;
        Opened readOnly = tryOpen(file, true);
        if (readOnly.status == OpenStatus::Ok) {
            log("store: cannot write " + file.string() + " (" + why +
                "); opened it read-only, nothing is saved until it can be written");
            opened = std::move(readOnly);
            condition = KeyValueStore::Condition::ReadOnly;
        }
    }
    if (opened.status != OpenStatus::Ok) return inMemoryOnly(file, opened.why);

    if (!opened.readOnly && opened.journalMode != "wal") {
        log("store: " + file.string() + " cannot use write-ahead logging, using journal mode '" +
            opened.journalMode + "'");
    }
    if (opened.unreadableRows > 0) {
        log("store: " + file.string() + ": skipped " + std::to_string(opened.unreadableRows) +
            " unreadable entries");
    }
    auto store = std::make_unique<SqliteStore>(file, std::move(opened), condition);
    if (!store->ready()) return inMemoryOnly(file, store->error());
    if (!salvaged.empty()) {
        // One commit: a kill here leaves the new store empty and the damaged one aside.
        store->carry(salvaged);
        store->save();
    }
    return store;
}

namespace {

// What another game's store held when this one started, kept in memory: read, never saved.
class InUseStore final : public KeyValueStore {
  public:
    explicit InUseStore(Values values) : KeyValueStore(std::move(values)) {
        condition_ = Condition::InUse;
    }

  protected:
    bool commit(bool, const Writes&) override { return true; }
};

// One read of every key, leaving the folder as it was: with a WAL beside the file (even an
// emptied one: the owner may write to it at any moment) its index is only read, the owner keeps
// it up to date; without one the file is the whole store and is read as unchanging, so SQLite
// creates no WAL or index of its own. Returns SQLITE_OK or why not.
int readAllKeys(const fs::path& file, std::map<std::string, StoreValue, std::less<>>& out,
                std::string& why) {
    std::error_code ec;
    const bool wal =
        fs::exists(withSuffix(file, "-wal"), ec) && fs::exists(withSuffix(file, "-shm"), ec);
    const std::string uri =
        fileUri(file) + (wal ? "?mode=ro&readonly_shm=1" : "?mode=ro&immutable=1");
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return rc;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Closing must not fold the owner's WAL into the file.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Stmt load = prepare(raw, "SELECT key, type, value FROM kv");
    if (!load) {
        why = sqlite3_errmsg(raw);
        return sqlite3_extended_errcode(raw);
    }
    out.clear();
    while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
        std::string key;
        StoreValue value;
        if (readRow(load.get(), key, value)) out.emplace(std::move(key), std::move(value));
    }
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(raw);
        return rc;
    }
    return SQLITE_OK;
}

}  // namespace

std::unique_ptr<KeyValueStore> openSqliteStoreInUse(const fs::path& file) {
    std::map<std::string, StoreValue, std::less<>> values;
    if (present(file)) {
        std::string why;
        // The owner may be in the middle of a save or a fold: a moment later it is done.
        int rc = SQLITE_OK;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0) sqlite3_sleep(50);
            rc = readAllKeys(file, values, why);
            if (rc == SQLITE_OK) break;
        }
        if (rc != SQLITE_OK) {
            values.clear();
            log("store: cannot read " + file.string() + " (" + why +
                "); this game starts afresh and keeps nothing");
        }
    }
    log("store: " + file.string() +
        " belongs to another running game; this one reads it and saves nothing");
    return std::make_unique<InUseStore>(std::move(values));
}

}  // namespace engine
