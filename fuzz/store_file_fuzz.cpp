// Whole store files: the input is the database file the game finds at start. Whatever it holds,
// opening never fails, every key reads back as what all() lists, and the store still saves: what
// it loaded and one new key come back from the file when it is opened again.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

bool same(const engine::StoreValue& a, const engine::StoreValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// Reads every key through every getter; a value of another type reads as the fallback.
void readEverything(const engine::KeyValueStore& s) {
    for (const auto& [key, value] : s.all()) {
        check(s.hasKey(key));
        const int* i = std::get_if<int>(&value);
        const float* f = std::get_if<float>(&value);
        const std::string* t = std::get_if<std::string>(&value);
        check(s.getInt(key, 12345) == (i ? *i : 12345));
        const float got = s.getFloat(key, 0.5f);
        check(std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(f ? *f : 0.5f));
        check(s.getString(key, "fallback") == (t ? *t : std::string("fallback")));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emptyFuzzDir();
    const auto file = fuzzDir() / "zentrel.sqlite3";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    auto store = engine::openSqliteStore(file);
    check(store != nullptr);
    readEverything(*store);
    const auto loaded = store->all();

    const std::string mark(200, 'm');
    store->setInt(mark, 7);
    // A file the store could not use at all leaves it in memory, where saving always succeeds.
    bool inMemory = false;
    for (const auto& l : engine::logLines())
        inMemory = inMemory || l.find("in memory only") != std::string::npos;
    if (store->save() && !inMemory) {
        // Folding the save into whatever file this is loses nothing either.
        store->tidy();
        store.reset();
        auto again = engine::openSqliteStore(file);
        const auto back = again->all();
        check(back.size() == loaded.size() + 1 ||
              (back.size() == loaded.size() && again->hasKey(mark)));
        check(again->getInt(mark) == 7);
        for (const auto& kv : loaded) {
            if (kv.first == mark) continue;
            const auto it = std::find_if(back.begin(), back.end(),
                                         [&](const auto& b) { return b.first == kv.first; });
            check(it != back.end() && same(it->second, kv.second));
        }
    }
    engine::clearLog();
    return 0;
}
