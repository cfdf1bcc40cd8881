// The data folder's lock, and the store a game reads when another one holds it.
#include "engine/data_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/store.h"
#include "tests/temp_dir.h"

// Checks who may hold the data folder's lock and what a second game sees of the owner's store. The
// lock tests take it from the same process, from a forked child and beside a spawned program, and
// tell three results apart: Held, InUse and Unlocked. The store tests open a store as its owner
// would, then read the same file through the in-use variant. Comparing folder listings from before
// and after shows that the reader left no trace on disk.
extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;

struct LockDir : testing_support::TempDir {
    LockDir() : TempDir("zentrel-lock") {}
};

// Every entry under a folder with its size and modification time, to the nanosecond; a
// folder's own time changes when an entry is made, renamed or removed in it.
std::map<std::string, std::pair<long long, long long>> listing(const fs::path& dir) {
    std::map<std::string, std::pair<long long, long long>> out;
    auto add = [&](const fs::path& p) {
        struct stat st {};
        // lstat describes a symlink itself and not its target. An entry that cannot be read is
        // left out of the map.
        if (::lstat(p.c_str(), &st) == 0)
            out[fs::relative(p, dir).string()] = {
                st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    };
    // The folder goes in under the name ".", so a side file that was made and removed again still
    // shows, through the folder's own time.
    add(dir);
    for (const auto& e : fs::recursive_directory_iterator(dir)) add(e.path());
    return out;
}

TEST(DataLock, OneGameHoldsTheFolderAtATime) {
    LockDir tmp;
    // The folder itself is made, but never a missing folder above it.
    EXPECT_EQ(lockDataFolder(tmp.path() / "not" / "there").state(), DataLock::State::Unlocked);
    EXPECT_FALSE(fs::exists(tmp.path() / "not"));
    const fs::path dir = tmp.path() / "there";
    DataLock first = lockDataFolder(dir);
    ASSERT_EQ(first.state(), DataLock::State::Held) << first.why();
    EXPECT_TRUE(fs::exists(dataLockFileIn(dir)));
    // Another open of the file is another holder, as another process would be.
    DataLock second = lockDataFolder(dir);
    EXPECT_EQ(second.state(), DataLock::State::InUse);
    EXPECT_TRUE(second.inUse());
    EXPECT_NE(second.why().find(dataLockFileIn(dir).string()), std::string::npos);
    DataLock moved = std::move(first);
    // The lock returned here is a temporary that is gone at the end of the statement, so these
    // probes do not disturb the later ones.
    EXPECT_EQ(lockDataFolder(dir).state(), DataLock::State::InUse) << "moving keeps it held";
    moved.release();
    EXPECT_EQ(lockDataFolder(dir).state(), DataLock::State::Held);
}

TEST(DataLock, AKilledOwnerLeavesTheFolderFree) {
    LockDir tmp;
    const std::string file = dataLockFileIn(tmp.path()).string();
    // The child reports through this pipe once it has tried the lock; without it the parent could
    // probe the folder first and find it free.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataLock held = lockDataFolder(tmp.path());
        const char ok = held.state() == DataLock::State::Held ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // The child never leaves this loop, so the destructor of its lock never runs and only the
        // process's death can free the folder.
        for (;;) ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(lockDataFolder(tmp.path()).state(), DataLock::State::InUse);
    ::kill(child, SIGKILL);
    // Waiting until the child has ended matters: kill only sends the signal, and the lock could
    // still be held when the next line tries it.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(lockDataFolder(tmp.path()).state(), DataLock::State::Held)
        << "the kernel drops a killed game's lock";
}

TEST(DataLock, AProgramTheGameStartsDoesNotCarryItOn) {
    // A browser opened for a link outlives the game; the lock must not live on in it.
    LockDir tmp;
    DataLock held = lockDataFolder(tmp.path());
    ASSERT_EQ(held.state(), DataLock::State::Held);
    pid_t pid = 0;
    // argv takes pointers to non-const char, so the words are arrays and not string literals.
    char sleepName[] = "sleep", seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    held.release();
    // The sleep of 30 seconds is still running here; had it inherited the lock, the folder would
    // read as InUse.
    EXPECT_EQ(lockDataFolder(tmp.path()).state(), DataLock::State::Held);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(DataLock, ALockFileThatIsASymlinkIsNotFollowed) {
    LockDir tmp;
    const fs::path elsewhere = tmp.path() / "elsewhere";
    // The link dangles: its target does not exist, so opening through it with leave to create
    // would make "elsewhere", which the last check looks for.
    fs::create_symlink(elsewhere, dataLockFileIn(tmp.path()));
    const DataLock lock = lockDataFolder(tmp.path());
    EXPECT_EQ(lock.state(), DataLock::State::Unlocked);
    EXPECT_FALSE(lock.why().empty());
    EXPECT_FALSE(fs::exists(elsewhere)) << "no file made through the link";
}

// The owner's store in each state a second game may find it in.
TEST(StoreInUse, ReadsEveryKeyAndWritesNothingBesideTheFile) {
    enum class Owner { SavesInTheLog, SavesFoldedIn, Closed };
    const struct {
        const char* name;
        Owner owner;
    } cases[] = {
        {"saves still in the write-ahead log", Owner::SavesInTheLog},
        {"saves folded into the file", Owner::SavesFoldedIn},
        {"owner closed", Owner::Closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockDir tmp;
        const fs::path file = storeFileIn(tmp.path());
        auto owner = openSqliteStore(file);
        owner->setInt("savedSize", 4);
        owner->setString("savedSlots", "0:1:0,3:6:0,1:1:0");
        owner->setFloat("sessionTime", 30.5f);
        ASSERT_TRUE(owner->save());
        // Closed takes this branch too. In every case bestScore is saved after it, so the last
        // save is never part of what tidy handled.
        if (c.owner != Owner::SavesInTheLog) {
            ASSERT_TRUE(owner->tidy());
        }
        owner->setInt("bestScore", 120);
        ASSERT_TRUE(owner->save());
        if (c.owner == Owner::Closed) owner.reset();
        // Taken after the owner's last write, while the owner is still open in the first two
        // cases; whatever differs later is the reader's doing.
        const auto before = listing(tmp.path());

        auto seen = openSqliteStoreInUse(file);
        EXPECT_EQ(seen->condition(), KeyValueStore::Condition::InUse);
        EXPECT_FALSE(seen->canSave());
        EXPECT_EQ(seen->getInt("savedSize"), 4);
        EXPECT_EQ(seen->getString("savedSlots"), "0:1:0,3:6:0,1:1:0");
        EXPECT_EQ(seen->getFloat("sessionTime"), 30.5f);
        EXPECT_EQ(seen->getInt("bestScore"), 120) << "the last save too";
        // It plays on: changes read back, and saving keeps nothing.
        seen->setInt("savedSize", 3);
        seen->deleteKey("bestScore");
        // save reports success although canSave is false, so a caller that goes by save's result
        // sees no failure.
        EXPECT_TRUE(seen->save());
        EXPECT_EQ(seen->getInt("savedSize"), 3);
        seen->idle(100.0);
        // Closed before the second listing, so that idle and closing are both held to writing
        // nothing.
        seen.reset();
        EXPECT_EQ(listing(tmp.path()), before);

        // Does nothing in the Closed case, where the pointer is already empty. The reopened store
        // must show the owner's 4 and 120, not the reader's 3 and its deleted key.
        owner.reset();
        auto reopened = openSqliteStore(file);
        EXPECT_EQ(reopened->getInt("savedSize"), 4);
        EXPECT_EQ(reopened->getInt("bestScore"), 120);
    }
}

TEST(StoreInUse, AMissingFileIsAnEmptyStoreAndStaysMissing) {
    LockDir tmp;
    auto seen = openSqliteStoreInUse(storeFileIn(tmp.path()));
    EXPECT_EQ(seen->condition(), KeyValueStore::Condition::InUse);
    EXPECT_TRUE(seen->all().empty());
    seen->setInt("savedSize", 3);
    EXPECT_TRUE(seen->save());
    seen.reset();
    // Neither the store file nor any side file was made, even though a value was set and saved.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

}  // namespace
}  // namespace engine
