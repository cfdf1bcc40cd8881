// Single values in a sound store file: rows written straight into the table as another program
// (or an older build) might have left them, with fuzzed keys, type tags and values of every
// SQLite kind. Each row loads exactly when it is one the store writes itself and reads back
// through every getter; then the store writes fuzzed keys and values of each type, and a fresh
// open gives back the same bytes and float bits.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "engine/log.h"
#include "engine/store.h"
#include "fuzz_dir.h"

namespace {

// Says which promise broke before stopping, so the input's report names it.
#define check(ok) ((ok) ? void() : fail(#ok, __LINE__))
[[noreturn]] void fail(const char* what, int line) {
    std::fprintf(stderr, "broken: %s (line %d)\n", what, line);
    std::abort();
}

uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// What the store must hold for a row, or nothing when the row is not one of its own.
std::optional<engine::StoreValue> expected(const std::string& tag, int kind, int64_t i,
                                           const std::string& text) {
    if (tag == "int" && kind == SQLITE_INTEGER && i >= INT_MIN && i <= INT_MAX)
        return engine::StoreValue(static_cast<int>(i));
    if (tag == "float" && kind == SQLITE_INTEGER && i >= 0 && i <= UINT32_MAX)
        return engine::StoreValue(std::bit_cast<float>(static_cast<uint32_t>(i)));
    if (tag == "string" && (kind == SQLITE_TEXT || kind == SQLITE_BLOB))
        return engine::StoreValue(text);
    return std::nullopt;
}

bool same(const engine::StoreValue& a, const engine::StoreValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) return bits(*f) == bits(std::get<float>(b));
    return a == b;
}

void checkGetters(const engine::KeyValueStore& s, const std::string& key,
                  const engine::StoreValue& v) {
    check(s.hasKey(key));
    const int* i = std::get_if<int>(&v);
    const float* f = std::get_if<float>(&v);
    const std::string* t = std::get_if<std::string>(&v);
    check(s.getInt(key, -99) == (i ? *i : -99));
    check(bits(s.getFloat(key, -9.5f)) == bits(f ? *f : -9.5f));
    check(s.getString(key, "-") == (t ? *t : std::string("-")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    emptyFuzzDir();
    const auto file = fuzzDir() / "zentrel.sqlite3";

    std::map<std::string, std::optional<engine::StoreValue>> rows;
    {
        sqlite3* db = nullptr;
        check(sqlite3_open(file.c_str(), &db) == SQLITE_OK);
        check(sqlite3_exec(db,
                           "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                           "value) WITHOUT ROWID",
                           nullptr, nullptr, nullptr) == SQLITE_OK);
        sqlite3_stmt* put = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES (?1, ?2, ?3)", -1, &put,
                                 nullptr) == SQLITE_OK);
        static const char* const kTags[] = {"int", "float", "string"};
        for (int n = 0; n < 4 && in.remaining_bytes() > 0; ++n) {
            const std::string key = in.ConsumeRandomLengthString(32);
            const uint8_t pick = in.ConsumeIntegral<uint8_t>();
            const std::string tag = pick < 240 ? kTags[pick % 3] : in.ConsumeRandomLengthString(8);
            const int kind = 1 + in.ConsumeIntegralInRange(0, 4);  // SQLITE_INTEGER .. SQLITE_NULL
            const int64_t i = in.ConsumeIntegral<int64_t>();
            const std::string text = in.ConsumeRandomLengthString(64);
            sqlite3_bind_text64(put, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            sqlite3_bind_text64(put, 2, tag.data(), tag.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            switch (kind) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(put, 3, i);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(put, 3, std::bit_cast<double>(i));
                    break;
                case SQLITE_TEXT:
                    sqlite3_bind_text64(put, 3, text.data(), text.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob64(put, 3, text.data(), text.size(), SQLITE_TRANSIENT);
                    break;
                default:
                    sqlite3_bind_null(put, 3);
            }
            check(sqlite3_step(put) == SQLITE_DONE);
            sqlite3_reset(put);
            // A NaN bound as a double is stored as NULL.
            const double d = std::bit_cast<double>(i);
            const int stored = kind == SQLITE_FLOAT && d != d ? SQLITE_NULL : kind;
            rows[key] = expected(tag, stored, i, text);
        }
        sqlite3_finalize(put);
        sqlite3_close(db);
    }

    auto store = engine::openSqliteStore(file);
    size_t good = 0;
    for (const auto& [key, v] : rows) {
        if (v) {
            ++good;
            checkGetters(*store, key, *v);
        } else {
            check(!store->hasKey(key));
        }
    }
    check(store->all().size() == good);

    // Writes of fuzzed keys and values come back from the file as they went in.
    std::map<std::string, engine::StoreValue> written;
    while (in.remaining_bytes() > 0) {
        const std::string key = in.ConsumeRandomLengthString(32);
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                store->setInt(key, in.ConsumeIntegral<int>());
                break;
            case 1:
                store->setFloat(key, std::bit_cast<float>(in.ConsumeIntegral<uint32_t>()));
                break;
            case 2:
                store->setString(key, in.ConsumeRandomLengthString(64));
                break;
            default:
                store->deleteKey(key);
        }
    }
    for (const auto& [key, v] : store->all()) written.emplace(key, v);
    check(store->save());
    store.reset();
    auto again = engine::openSqliteStore(file);
    const auto back = again->all();
    check(back.size() == written.size());
    for (const auto& [key, v] : back) {
        const auto it = written.find(key);
        check(it != written.end() && same(it->second, v));
        checkGetters(*again, key, v);
    }
    engine::clearLog();
    return 0;
}
