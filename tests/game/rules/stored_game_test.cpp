// The saved game through the real file store: a small or full volume, a read-only folder and a
// damaged file or WAL never lose the last save silently nor resume a wrong game.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/log.h"
#include "engine/store.h"
#include "game/core/game_state.h"
#include "game/model/saved_game.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for the tests that patch them. A file that cannot be opened
// reads as an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream closes at the end of the statement, so the new bytes can be read back by
// the next open. Truncating drops the old tail, without which a shortened image would still end in
// its former bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// A file that is not there counts as 0 bytes, so a WAL not yet created, or already removed, passes
// the size limit.
std::uintmax_t sizeOf(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}
bool logHas(const std::string& part) {
    for (const auto& l : engine::logLines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}
std::string dumpLog() {
    std::string out;
    for (const auto& l : engine::logLines()) out += "\n  " + l;
    return out;
}

using testing_support::TempDir;

// A tmpfs of its own size; only root may mount one, so tests skip without it.
class Volume {
  public:
    // Mounts over the temporary folder itself, so paths under dir land on the small volume.
    // Without the right to mount, mounted stays false and the test has to skip before it uses the
    // volume.
    explicit Volume(const char* options) {
        mounted = ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options) == 0;
    }
    ~Volume() {
        // Runs before the member dir is destroyed, so the folder is no longer a mount point by
        // then. The lazy detach is needed because the store is still open on the volume when a
        // test body ends; a plain unmount would fail as busy.
        if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
    }
    // Changes the options of the mount in place and keeps its files. Passing flags of 0 lifts an
    // earlier MS_RDONLY.
    bool remount(const char* options, unsigned long flags) {
        return ::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT | flags, options) == 0;
    }
    // Takes every free byte, as other apps would on a nearly full phone.
    void fill() {
        std::FILE* f = std::fopen((dir.path() / "filler").c_str(), "wb");
        static const char block[1024] = {};
        // Flushing after each block makes a full volume show up here, not later when the buffer is
        // written out.
        while (f && std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
        }
        // Less than a block may still be free after the loop above, so single bytes take up the
        // rest.
        for (int i = 0; f && i < 1024; ++i)
            if (std::fwrite(block, 1, 1, f) != 1 || std::fflush(f) != 0) break;
        if (f) std::fclose(f);
    }
    void freeSpace() { fs::remove(dir.path() / "filler"); }
    TempDir dir;
    bool mounted = false;
};

// A normal game whose board and score change with every drop.
model::Session afterDrop(int drop) {
    // The session depends on the drop number alone, so a test can build the expected game again
    // instead of keeping it. For drop 2, cell 0 gives 26 % 5 = 1 and is placed, cell 1 gives 33 %
    // 5 = 3 and stays empty; the score is 10 and scoreLog 0. The board pattern comes round again
    // after five drops, but the score still tells such drops apart.
    model::Session s;
    s.mode = model::Mode::Normal;
    s.board = model::Board(5);
    for (int k = 0; k < s.board.cellCount(); ++k)
        if ((k * 7 + drop * 13) % 5 < 2) s.board.place(k);
    s.score = static_cast<float>(drop * 5);
    s.scoreLog = drop / 10;
    s.sessionTime = static_cast<float>(drop) * 2.5f;
    return s;
}

// Hands the session to the current store under the game's keys. The tests then call
// engine::prefs().save() themselves, because its result is what they check.
void save(const model::Session& s) {
    model::storeGame(s, game::storedKeys());
}

// The store, the log and the fault hook are global, so they are reset around the tests; otherwise
// one test's open store or log lines would reach the next.
class StoredGame : public ::testing::Test {
  protected:
    void SetUp() override { engine::clearLog(); }
    void TearDown() override {
        engine::setPrefs(nullptr);
        engine::setStoreFaultHook(nullptr);
    }
    // Opens the store as the game does at start and begins a normal game from it.
    model::Begun openAndBegin(const fs::path& file) {
        // The old store has to go first. In the next line the new store is opened before setPrefs
        // replaces the old one, so without this step two would be open on the same file.
        engine::setPrefs(nullptr);
        engine::setPrefs(engine::openSqliteStore(file));
        return model::beginGame(game::storedKeys(), model::Mode::Normal, 3);
    }
    static void expectResumed(const model::Begun& b, const model::Session& want) {
        // A failed ASSERT leaves this helper only, and the calling test runs on. The log is
        // printed because it tells why the store refused the game.
        ASSERT_TRUE(b.resumed) << b.warning << dumpLog();
        EXPECT_EQ(b.session.board, want.board);
        EXPECT_EQ(b.session.score, want.score);
        EXPECT_EQ(b.session.scoreLog, want.scoreLog);
    }
};

TEST_F(StoredGame, ASmallVolumeKeepsEverySaveOnceThereIsRoom) {
    Volume vol("size=256k");
    if (!vol.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path file = engine::storeFileIn(vol.dir.path());
    // SQLite names the WAL by adding to the whole file name, hence += and not /, which would make
    // a path below the file.
    const fs::path wal = fs::path(file) += "-wal";
    constexpr int kDrops = 120, kFullFrom = 40, kFreedAt = 70;
    engine::setPrefs(engine::openSqliteStore(file));
    int failedWhileFull = 0, failedWithRoom = 0;
    std::uintmax_t walPeak = 0;
    for (int drop = 1; drop <= kDrops; ++drop) {
        if (drop == kFullFrom) vol.fill();
        if (drop == kFreedAt) vol.freeSpace();
        save(afterDrop(drop));
        // A failed save adds 1 to the counter of its phase. Drops 40 to 69 are the full phase, so
        // up to 30 saves may fail there; that number is printed but not checked, while a failure
        // at any other drop fails the test.
        const bool ok = engine::prefs().save();
        (drop >= kFullFrom && drop < kFreedAt ? failedWhileFull : failedWithRoom) += !ok;
        walPeak = std::max(walPeak, sizeOf(wal));
        // Checked in the full phase too: failing saves must not let the WAL grow past 65536 bytes,
        // a quarter of the volume.
        EXPECT_LE(sizeOf(wal), 64u * 1024) << "drop " << drop;
    }
    std::printf(
        "256 KiB volume, %d saves: %d failed while full (drops %d-%d), %d with room; WAL "
        "peak %ju bytes\n",
        kDrops, failedWhileFull, kFullFrom, kFreedAt - 1, failedWithRoom, walPeak);
    EXPECT_EQ(failedWithRoom, 0) << dumpLog();
    // Opens the file afresh, so this checks what reached the volume and not what the running store
    // remembers.
    expectResumed(openAndBegin(file), afterDrop(kDrops));
    // And the next run saves as well.
    save(afterDrop(kDrops + 1));
    EXPECT_TRUE(engine::prefs().save());
    expectResumed(openAndBegin(file), afterDrop(kDrops + 1));
}

TEST_F(StoredGame, AFolderThatTakesNoWritesStillShowsTheSavedGame) {
    struct Case {
        // Makes the volume refuse writes and returns whether that worked.
        const char* what;
        std::function<bool(Volume&)> block;
    };
    const Case cases[] = {
        {"read-only folder", [](Volume& v) { return v.remount("size=1m", MS_RDONLY); }},
        {"full disk",
         [](Volume& v) {
             v.fill();
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Volume vol("size=1m");
        if (!vol.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
        const fs::path file = engine::storeFileIn(vol.dir.path());
        engine::setPrefs(engine::openSqliteStore(file));
        save(afterDrop(3));
        ASSERT_TRUE(engine::prefs().save());
        // The store is closed before the block, since a remount to read-only fails while a file is
        // open for writing, and since the open on a blocked volume is what is tested.
        engine::setPrefs(nullptr);
        ASSERT_TRUE(c.block(vol));
        engine::clearLog();

        expectResumed(openAndBegin(file), afterDrop(3));
        EXPECT_EQ(engine::prefs().condition(), engine::KeyValueStore::Condition::ReadOnly);
        EXPECT_TRUE(logHas("opened it read-only")) << dumpLog();
        EXPECT_NE(game::playScreenNotice().find("cannot be saved"), std::string::npos);
        save(afterDrop(4));
        EXPECT_FALSE(engine::prefs().save());
        // Undoes either block without asking which one it was: the remount lifts read-only, and
        // removing a filler that is not there does nothing.
        vol.remount("size=1m", 0);
        vol.freeSpace();
        // The game goes on saving once there is room, and says so no longer.
        save(afterDrop(5));
        // This is the store that was opened read-only. It must find its way back to writing
        // without being opened again.
        EXPECT_TRUE(engine::prefs().save()) << dumpLog();
        EXPECT_EQ(game::playScreenNotice(), "");
        expectResumed(openAndBegin(file), afterDrop(5));
    }
}

// Raw access to the file, as damage or another tool would change it.
void sql(const fs::path& file, const std::string& statement) {
    // The store must be closed before this is called. In WAL mode the last connection to close
    // folds the WAL into the file, so a caller may patch the file's own bytes afterwards.
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << statement << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}
// These cases write a float row as the decimal number of its 32 bits: 5.0f is 0x40A00000, so
// 1084227584. This also gives a way to write NaN, for which SQL has no literal.
std::string floatBits(float f) {
    return std::to_string(std::bit_cast<uint32_t>(f));
}

TEST_F(StoredGame, DamagedStoresResumeExactlyOrAreSetAsideAndSaid) {
    // SetAside concerns the saved game alone, in a database that still opens; MovedAside concerns
    // the whole database file.
    enum class Want { Exact, SetAside, MovedAside, NeverWrong };
    struct Case {
        const char* what;
        // Damages the store in `dir` whose last save is afterDrop(2) (and afterDrop(1) before).
        std::function<void(const fs::path& file)> damage;
        Want want;
    };
    auto truncateTo = [](size_t n) {
        return [n](const fs::path& f) { writeFile(f, readFile(f).substr(0, n)); };
    };
    // A negative offset counts back from the end, so -1 is the last byte. The XOR with a nonzero
    // value is sure to change the byte, whatever it held.
    auto flipAt = [](long at) {
        return [at](const fs::path& f) {
            std::string b = readFile(f);
            const size_t i = at >= 0 ? size_t(at) : b.size() - size_t(-at);
            b[i] = static_cast<char>(b[i] ^ 0x5a);
            writeFile(f, b);
        };
    };
    // The value goes into the statement as raw SQL, so its spelling picks the SQLite storage: '4'
    // is text, x'04' a blob, 4 an integer. The type is just the row's tag and may disagree with
    // it. The key must already be stored, for an UPDATE that matches no row still returns
    // SQLITE_OK.
    auto setRaw = [](const char* key, const char* type, std::string value) {
        return [=](const fs::path& f) {
            sql(f, "UPDATE kv SET type = '" + std::string(type) + "', value = " + value +
                       " WHERE key = '" + key + "'");
        };
    };
    // The flipped offsets follow the SQLite header: bytes 0 to 15 are the magic, 16 and 17 the
    // page size, 44 to 47 the schema format, both big-endian. With 4096-byte pages, byte 16 turns
    // from 0x10 to 0x4a, giving 18944, which is no power of two. Offset 4096 is where the second
    // page begins.
    const Case cases[] = {
        {"intact", [](const fs::path&) {}, Want::Exact},
        {"one byte of garbage", [](const fs::path& f) { writeFile(f, "x"); }, Want::MovedAside},
        {"truncated to 100 bytes", truncateTo(100), Want::MovedAside},
        {"truncated to one page", truncateTo(4096), Want::MovedAside},
        {"header magic flipped", flipAt(3), Want::MovedAside},
        {"page size flipped", flipAt(16), Want::MovedAside},
        {"schema format flipped", flipAt(47), Want::MovedAside},
        {"second page header flipped", flipAt(4096), Want::MovedAside},
        {"savedSize as text", setRaw("savedSize", "string", "'4'"), Want::SetAside},
        // A row no type reads is skipped at open: it must not read as no saved game at all.
        {"savedSize as text under the int tag", setRaw("savedSize", "int", "'4'"), Want::SetAside},
        {"savedSize as a blob", setRaw("savedSize", "int", "x'04'"), Want::SetAside},
        {"savedSize as float", setRaw("savedSize", "float", floatBits(5.0f)), Want::SetAside},
        {"savedSize 9", setRaw("savedSize", "int", "9"), Want::SetAside},
        {"savedSize -1", setRaw("savedSize", "int", "-1"), Want::SetAside},
        {"lastScore as text NaN", setRaw("lastScore", "string", "'NaN'"), Want::SetAside},
        {"lastScore -5", setRaw("lastScore", "float", floatBits(-5.0f)), Want::SetAside},
        {"lastScore 3e9", setRaw("lastScore", "float", floatBits(3e9f)), Want::SetAside},
        {"lastScore 1e38", setRaw("lastScore", "float", floatBits(1e38f)), Want::SetAside},
        {"a cell holding 2", setRaw("7", "int", "2"), Want::SetAside},
        {"a cell as float", setRaw("7", "float", floatBits(1.0f)), Want::SetAside},
        {"scoreLog -3", setRaw("scoreLog", "int", "-3"), Want::SetAside},
        {"sessionTime NaN", setRaw("sessionTime", "float", floatBits(std::nanf(""))),
         Want::SetAside},
        {"a cell row lost", [](const fs::path& f) { sql(f, "DELETE FROM kv WHERE key = '26'"); },
         Want::SetAside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = engine::storeFileIn(dir.path());
        engine::setPrefs(engine::openSqliteStore(file));
        save(afterDrop(1));
        ASSERT_TRUE(engine::prefs().save());
        save(afterDrop(2));
        ASSERT_TRUE(engine::prefs().save());
        // Closed before the damage, so that closing cannot write over it.
        engine::setPrefs(nullptr);
        c.damage(file);
        engine::clearLog();

        const model::Begun b = openAndBegin(file);
        switch (c.want) {
            case Want::NeverWrong:
                if (!b.resumed) {
                    EXPECT_FALSE(game::playScreenNotice().empty()) << "a lost game is told";
                    break;
                }
                [[fallthrough]];
            case Want::Exact:
                expectResumed(b, afterDrop(2));
                if (c.want == Want::Exact) {
                    EXPECT_TRUE(game::playScreenNotice().empty());
                }
                break;
            case Want::SetAside: {
                EXPECT_FALSE(b.resumed);
                EXPECT_TRUE(b.setAside);
                EXPECT_EQ(b.session.board.occupiedCount(), 0);
                // Searching backwards from position 0 can match at the very start only, so this is
                // a test for a prefix.
                EXPECT_EQ(b.warning.rfind("SAVED GAME SET ASIDE", 0), 0u) << b.warning;
                int asideFiles = 0;
                // A file counts if both its name and its contents fit, so an empty file set aside
                // would not pass for a kept game.
                for (const auto& e : fs::directory_iterator(dir.path()))
                    asideFiles +=
                        e.path().filename().string().find(".setaside-game-") != std::string::npos &&
                        readFile(e.path()).find("savedSize\t") != std::string::npos;
                EXPECT_EQ(asideFiles, 1);
                EXPECT_EQ(engine::prefs().getInt("savedSize"), 0) << "told once, not every start";
                break;
            }
            case Want::MovedAside:
                EXPECT_FALSE(b.resumed);
                EXPECT_EQ(engine::prefs().condition(),
                          engine::KeyValueStore::Condition::MovedAside);
                EXPECT_TRUE(logHas("is damaged")) << dumpLog();
                EXPECT_NE(game::playScreenNotice().find("set aside"), std::string::npos);
                break;
        }
        // The notice is global and outlives the case; left in place, it would show up in the
        // checks of the next one.
        game::savedGameNotice().clear();
    }
}

// The WAL is snapshot while the store is open, as a kill leaves it. A damaged last frame is
// what a kill inside a save leaves too: the save before it comes back, as SQLite gives it.
TEST_F(StoredGame, AStaleOrDamagedWalNeverResumesAnOlderGameUnsaid) {
    struct Case {
        const char* what;
        bool checkpointed;  // the file already holds the last save when the WAL is damaged
        std::function<void(std::string& wal, const std::string& older)> damage;
        int resumes;       // the drop whose game comes back; 0 for none
        const char* told;  // in the log, or nullptr for nothing at all
        bool notice;
    };
    // A WAL is a 32-byte header, then frames of a 24-byte header and a page, all under checksums.
    // So 32 + 24 + 200 is byte 200 of the first page. A flip near the end spoils the frame that
    // commits the last save, and SQLite drops that whole save, leaving drop 1. Byte 13 lies in the
    // WAL header, whose failed checksum makes SQLite ignore all its frames.
    const Case cases[] = {
        {"stale WAL from an earlier save", true,
         [](std::string& wal, const std::string& older) { wal = older; }, 2, "moved it to", false},
        // In the first frame: once folded, the WAL starts afresh and its tail is dead bytes.
        {"flipped WAL, its save already in the file", true,
         [](std::string& wal, const std::string&) { wal[32 + 24 + 200] ^= 0x20; }, 2, nullptr,
         false},
        {"last frame of the last save flipped, as a torn write leaves it", false,
         [](std::string& wal, const std::string&) { wal[wal.size() - 100] ^= 0x20; }, 1, nullptr,
         false},
        {"WAL header flipped, save not yet in the file", false,
         [](std::string& wal, const std::string&) { wal[13] ^= 0x01; }, 0, "damaged header", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = engine::storeFileIn(dir.path());
        const fs::path walFile = fs::path(file) += "-wal";
        engine::setPrefs(engine::openSqliteStore(file));
        save(afterDrop(1));
        ASSERT_TRUE(engine::prefs().save());
        // Both images are taken while the store is open, because closing it would fold the WAL and
        // delete it.
        const std::string olderWal = readFile(walFile);
        const std::string dbBefore = readFile(file);
        save(afterDrop(2));
        ASSERT_TRUE(engine::prefs().save());
        // Folded as at the game's next quiet moment.
        if (c.checkpointed) {
            ASSERT_TRUE(engine::prefs().tidy());
        }
        std::string wal = readFile(walFile);
        // Without a checkpoint the database image from before the second save is used, so that
        // save exists in the WAL alone.
        const std::string db = c.checkpointed ? readFile(file) : dbBefore;
        // Keeps the offsets used by the damage inside the string, the furthest being byte 256 and
        // 100 bytes from the end.
        ASSERT_GT(wal.size(), 1000u);
        // Closing may rewrite the database and delete the WAL, so the images are put back after
        // it, not before.
        engine::setPrefs(nullptr);
        c.damage(wal, olderWal);
        writeFile(file, db);
        writeFile(walFile, wal);
        // This is SQLite's index of the WAL. One left from the former WAL must not be matched with
        // the new bytes; SQLite builds it again from the WAL.
        fs::remove(fs::path(file) += "-shm");
        engine::clearLog();

        const model::Begun b = openAndBegin(file);
        if (c.resumes > 0) {
            expectResumed(b, afterDrop(c.resumes));
        } else {
            EXPECT_FALSE(b.resumed);
        }
        if (c.told) {
            EXPECT_TRUE(logHas(c.told)) << dumpLog();
        } else {
            EXPECT_TRUE(engine::logLines().empty()) << dumpLog();
        }
        // Compares two truth values, so a notice that should not be there fails as well as one
        // that is absent.
        EXPECT_EQ(game::playScreenNotice().find("set aside") != std::string::npos, c.notice)
            << game::playScreenNotice();
    }
}

// A damaged file is set aside; what still reads of it comes back, but a saved game short of a
// row is not resumed, even one that looks like an older save without its slots, where a
// missing cell would otherwise read as empty.
TEST_F(StoredGame, ADamagedFileKeepsWhatReadsAndSetsAsideAGameShortOfARow) {
    TempDir dir;
    const fs::path file = engine::storeFileIn(dir.path());
    engine::setPrefs(engine::openSqliteStore(file));
    save(afterDrop(2));
    engine::prefs().setInt("selectedTheme", 3);
    // Saving many rows and then deleting them leaves free pages behind, which gives the file the
    // free-page list that is damaged below.
    for (int i = 0; i < 300; ++i) engine::prefs().setString("filler" + std::to_string(i), "f");
    ASSERT_TRUE(engine::prefs().save());
    for (int i = 0; i < 300; ++i) engine::prefs().deleteKey("filler" + std::to_string(i));
    ASSERT_TRUE(engine::prefs().save());
    engine::setPrefs(nullptr);
    sql(file, "DELETE FROM kv WHERE key IN ('26', 'savedSlots')");
    // The free-page list claims far more pages than the file holds: every row still reads.
    std::string bytes = readFile(file);
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise spread its
    // sign over the higher bits in the shifts below.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    // Both header fields are big-endian. Bytes 16 and 17 hold the page size, 0x10 0x00 being 4096;
    // bytes 32 to 35 hold the number of the first free-list page, or 0 if there is none.
    const size_t pageSize = byte(16) << 8 | byte(17);
    const size_t trunk = byte(32) << 24 | byte(33) << 16 | byte(34) << 8 | byte(35);
    ASSERT_GT(trunk, 1u);
    // Pages count from 1, hence trunk - 1. Bytes 4 to 7 of a free-list page hold its number of
    // entries; 0x7f in byte 6 makes that at least 32512, while a 4096-byte page has room for about
    // a thousand.
    bytes[(trunk - 1) * pageSize + 6] = 0x7f;
    writeFile(file, bytes);
    engine::clearLog();

    const model::Begun b = openAndBegin(file);
    EXPECT_EQ(engine::prefs().condition(), engine::KeyValueStore::Condition::Salvaged) << dumpLog();
    EXPECT_FALSE(b.resumed) << "a board short of a cell would resume";
    EXPECT_TRUE(b.setAside);
    EXPECT_NE(b.warning.find("\"26\" is missing"), std::string::npos) << b.warning;
    // A setting that has nothing to do with the game must survive, though the game beside it is
    // refused.
    EXPECT_EQ(engine::prefs().getInt("selectedTheme"), 3);
    EXPECT_NE(game::playScreenNotice().find("set aside"), std::string::npos);
    game::savedGameNotice().clear();
}

}  // namespace
