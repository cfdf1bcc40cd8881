/*
 * Keeps a usage log as JSON lines in events.jsonl, rotating older files. record() appends a line
 * to a buffer in State; flush() moves the buffer to the Writer, whose thread appends it to the
 * file, or writes it directly where there are no threads. Failures travel back the same way: the
 * writer stores a message and a later or waiting flush() logs it. setFolder() has to come before
 * the first record(), since events without a folder are dropped.
 */
#include "game/reports/analytics_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

#include "engine/log.h"
#include "engine/time.h"
#include "engine/worker.h"
#include "game/core/profile_store.h"
#include "game/core/version.h"

namespace analytics {

namespace {

// record() does not consult this list; a caller that wants the check asks isKnownEvent() first. A
// new event name has to be added here or AnalyticsEventControl::Raise will refuse it.
constexpr std::string_view kEvents[] = {
    "button_play_clicked",
    "button_playRubik_clicked",
    "button_pause_clicked",
    "button_continue_clicked",
    "pause_continue_clicked",
    "button_gameover_clicked",
    "button_gameoverRubik_clicked",
    "button_daily_clicked",
    "button_leaderboard_clicked",
    "button_theme_clicked",
    "button_settings_clicked",
    "gift_clicked",
    "powerup_hammer_used",
    "powerup_change_used",
    "powerup_double_used",
    "ad_rewarded_hammer",
    "ad_rewarded_change",
    "ad_rewarded_double",
    "tutorial_start",
    "tutorial_end",
    "score_500",
    "score_1000",
    "score_2000",
    "score_3000",
    "score_4000",
    "score_5000",
    "score_10000",
    "score_20000",
    "score_30000",
    "score_50000",
    "score_100000",
    "cube_levelup_1",
    "cube_levelup_2",
    "level_gameover",
    "level_gameoverRubik",
    "application_quit",
    "AppOpened",
};

std::string newSessionId() {
    // Not the game's generator: a session id must not move a seeded game's draws.
    std::random_device rd;
    // Two 32-bit draws make 64 bits, printed as 16 hex digits with leading zeros; the buffer's
    // 17th byte is the terminator.
    const uint64_t v = (uint64_t(rd()) << 32) ^ rd();
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string isoTime() {
    const std::time_t t = static_cast<std::time_t>(engine::wallClock());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The worker that owns the files. The main thread only swaps strings under the lock.
class Writer {
  public:
    // Lines already handed over are still written: run() leaves only when stop_ is set and nothing
    // is pending, and join waits for that.
    ~Writer() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void hand(std::string lines, uint64_t count, const std::filesystem::path& dir, bool wait) {
        if constexpr (!engine::kHasThreads) {
            // No threads in a browser: the lines go to the file here and now.
            std::string err;
            // Remembers whether the refusal is older than this call, since write() may set
            // refused_ itself; a new refusal replaces an earlier unread error.
            const bool was = refused_;
            const bool ok = !was && write(dir, lines, err, refused_);
            std::lock_guard lock(m_);
            handed_ += count;
            finished_ += count;
            if (ok) written_ += count;
            if (!ok && !err.empty() && (error_.empty() || (refused_ && !was))) error_ = err;
            return;
        }
        std::unique_lock lock(m_);
        // The thread starts with the first hand-over, so a run that never flushes has none.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        pending_ += lines;
        pendingCount_ += count;
        // Batches that arrive while the worker is busy are joined and written in one go, to the
        // folder handed over last.
        dir_ = dir;
        // The target covers this batch and all before it: with 5 handed earlier and 3 now, a
        // waiting caller stays until finished_ reaches 8. With an empty batch it waits just for
        // the earlier ones.
        const uint64_t target = handed_ += count;
        cv_.notify_all();
        if (wait) done_.wait(lock, [&] { return finished_ >= target; });
    }

    uint64_t written() {
        std::lock_guard lock(m_);
        return written_;
    }
    // A failure the worker met, to be logged on the main thread; empty when none.
    std::string takeError() {
        std::lock_guard lock(m_);
        return std::exchange(error_, {});
    }
    bool refused() {
        std::lock_guard lock(m_);
        return refused_;
    }
    // Waits for the batches under way first; one finishing later would add its count to the fresh
    // written_.
    void resetCounts() {
        std::unique_lock lock(m_);
        done_.wait(lock, [&] { return finished_ >= handed_; });
        written_ = 0;
        refused_ = false;
    }

  private:
    // The worker takes the whole pending text under the lock, writes it with the lock released so
    // that hand() is not held up by the disk, then takes the lock again to publish the outcome. A
    // batch that fails is dropped, not tried again.
    void run() {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || !pending_.empty(); });
            if (pending_.empty() && stop_) return;
            std::string lines = std::exchange(pending_, {});
            const uint64_t count = std::exchange(pendingCount_, 0);
            const std::filesystem::path dir = dir_;
            // A local copy, because write() sets the flag while the lock is not held.
            bool refused = refused_;
            lock.unlock();
            std::string err;
            const bool ok = !refused && write(dir, lines, err, refused);
            lock.lock();
            // A refusal is said even when another failure came first.
            if (!ok && !err.empty() && (error_.empty() || (refused && !refused_))) error_ = err;
            refused_ = refused;
            if (ok) written_ += count;
            // Counts failed batches too; otherwise a waiting hand() or resetCounts() would never
            // wake after an error. Only written_ tells success.
            finished_ += count;
            done_.notify_all();
        }
    }

    // Writes to the file itself, never through a link laid in its place or its folder's: the
    // data folder may be shared, and a link would turn our appends into writes anywhere the
    // player may write. Such a link stops the log for the run (`refused`).
    static bool write(const std::filesystem::path& dir, const std::string& lines, std::string& err,
                      bool& refused) {
        constexpr const char* kNotKept = "; events are not kept";
        const std::string file = (dir / "events.jsonl").string();
        const auto refuse = [&](const std::string& what) {
            err = what + " is a symbolic link, which is never followed: no usage log this run";
            refused = true;
            return false;
        };
        // Only our own folder is made: the data folder is the store's to make.
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            err = "cannot make " + dir.string() + " (" + std::strerror(errno) + ")" + kNotKept;
            return false;
        }
        struct stat st {};
        // The later calls work relative to this descriptor, so they stay in the folder opened here
        // even if its path is renamed meanwhile.
        const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) {
            // Saved before lstat, which may overwrite errno. The lstat tells a link from other
            // failures, as the open error alone need not.
            const int e = errno;
            if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return refuse(dir.string());
            err = "cannot open " + dir.string() + " (" + std::strerror(e) + ")" + kNotKept;
            return false;
        }
        // Closes the descriptor on every way out of write(), early returns included.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closeFolder{folder};
        if (::fstatat(folder, "events.jsonl", &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return refuse(file);
            if (!S_ISREG(st.st_mode)) {
                err = "cannot write " + file + " (not a plain file)" + kNotKept;
                return false;
            }
            // Rotation happens before the append, so a batch is never split over two files. With a
            // limit of 100 bytes, a file of 90 and a batch of 20, the batch opens a new file. An
            // empty file is not rotated, so a batch larger than the limit still gets written.
            if (st.st_size > 0 && static_cast<size_t>(st.st_size) + lines.size() > kRotateBytes) {
                // events.1 becomes events.2 (the oldest goes), events becomes events.1. A
                // rename moves a link itself, never what it points at.
                for (int i = kFiles - 1; i >= 1; --i) {
                    const std::string to = "events." + std::to_string(i) + ".jsonl";
                    const std::string from =
                        i == 1 ? "events.jsonl" : "events." + std::to_string(i - 1) + ".jsonl";
                    ::renameat(folder, from.c_str(), folder, to.c_str());
                }
            }
        }
        // Non-blocking so that a pipe laid there cannot hold the writer (and a waiting quit).
        const int fd =
            ::openat(folder, "events.jsonl",
                     O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0) {
            const int e = errno;
            if (e == ELOOP) return refuse(file);
            err = "cannot open " + file + " (" + std::strerror(e) + ")" + kNotKept;
            return false;
        }
        Closer closeFile{fd};
        // Looks again at what was really opened, since the entry may have changed after the
        // fstatat above, or not have existed then.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            err = "cannot write " + file + " (not a plain file)" + kNotKept;
            return false;
        }
        // A write may take only part of the text, so the loop goes on from where it stopped and
        // repeats a call cut short by a signal. A result of 0 sets no errno and is reported as a
        // full disk, which also keeps the loop from spinning.
        for (size_t done = 0; done < lines.size();) {
            const ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = "cannot write " + file + " (" + std::strerror(n < 0 ? errno : ENOSPC) + ")" +
                      kNotKept;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    std::mutex m_;
    std::condition_variable cv_, done_;
    std::thread thread_;
    bool stop_ = false;
    std::string pending_;
    uint64_t pendingCount_ = 0;
    std::filesystem::path dir_;
    uint64_t handed_ = 0, finished_ = 0, written_ = 0;
    std::string error_;
    bool refused_ = false;  // a link stood in the log's place: nothing more is written
};

// Everything here except the writer is unlocked, so record(), flush() and reset() must be called
// from one thread.
struct State {
    std::filesystem::path folder;
    std::string session = newSessionId();
    uint64_t seq = 0;
    std::string buffer;
    uint64_t buffered = 0;
    uint64_t recorded = 0;
    bool failureLogged = false;
    bool refusalLogged = false;
    Writer writer;
};
State& state() {
    static State s;
    return s;
}

}  // namespace

bool isKnownEvent(std::string_view name) {
    return std::find(std::begin(kEvents), std::end(kEvents), name) != std::end(kEvents);
}

void setFolder(const std::filesystem::path& f) {
    state().folder = f;
}
std::filesystem::path folder() {
    return state().folder;
}

bool optedOut() {
    return game::profile().mark(model::ProfileKey::AnalyticsOptOut);
}
// Opting out also discards the lines buffered but not yet flushed; the sequence number and the
// recorded count stay as they are.
void setOptedOut(bool out) {
    game::setProfile(model::ProfileKey::AnalyticsOptOut, out ? 1 : 0);
    game::flushStore();
    if (out) {
        State& s = state();
        s.buffer.clear();
        s.buffered = 0;
    }
}

// The opt-out is read at each event, so a change takes effect at once. Dropped events use no
// sequence number; the first line kept in a session has seq 1.
void record(std::string_view event, std::string_view mode) {
    State& s = state();
    if (s.folder.empty() || optedOut()) return;
    std::string& b = s.buffer;
    b += "{\"time\":\"";
    b += isoTime();
    b += "\",\"session\":\"";
    b += s.session;
    b += "\",\"seq\":";
    b += std::to_string(++s.seq);
    b += ",\"event\":";
    appendQuoted(b, event);
    b += ",\"mode\":";
    appendQuoted(b, mode);
    b += ",\"version\":";
    appendQuoted(b, zentrel::version());
    b += "}\n";
    ++s.buffered;
    ++s.recorded;
}

void flush(bool wait) {
    State& s = state();
    // The first failure the writer met, once a run: what a background write found, and after a
    // waited one, what it found.
    const auto logFailure = [&s] {
        const std::string err = s.writer.takeError();
        if (err.empty()) return;
        const bool refusal = s.writer.refused();
        // At most two messages a run: an ordinary failure first and a refusal after it. Once a
        // refusal is logged both flags are set and later errors stay silent.
        if (refusal ? s.refusalLogged : s.failureLogged) return;
        s.failureLogged = true;
        s.refusalLogged = refusal;
        engine::log("ANALYTICS: " + err);
    };
    logFailure();
    // A waiting flush goes on with an empty buffer, because earlier batches may still be on their
    // way to the file.
    if (s.buffer.empty() && !wait) return;
    s.writer.hand(std::exchange(s.buffer, {}), std::exchange(s.buffered, 0), s.folder, wait);
    if (wait) logFailure();
}

// Counts lines accepted into the buffer, while written() counts those that reached the file; the
// two differ by what is buffered, under way, discarded or failed.
uint64_t recorded() {
    return state().recorded;
}
uint64_t written() {
    return state().writer.written();
}

// Starts a new session in the same process. The folder and the opt-out are kept, and the writer is
// drained before its counts go back to zero.
void reset() {
    State& s = state();
    s.writer.resetCounts();
    s.session = newSessionId();
    s.seq = 0;
    s.buffer.clear();
    s.buffered = 0;
    s.recorded = 0;
    s.failureLogged = false;
    s.refusalLogged = false;
}

}  // namespace analytics
