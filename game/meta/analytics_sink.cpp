/*
 * Keeps a log of events as JSON lines on disk, without making the game loop wait for the file.
 * record adds a line to a buffer in memory, and flush hands that buffer to the Writer, whose
 * thread appends it to events.jsonl and rotates full files. The buffer and its counters belong to
 * the calling thread and have no lock; what the two threads share sits in Writer under its mutex.
 * A folder must be set before record keeps anything.
 */
#include "game/meta/analytics_sink.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

#include "engine/log.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/worker.h"
#include "game/core/version.h"

namespace analytics {

namespace {

// The names isKnownEvent accepts, compared exactly and with case. record does not consult the
// list.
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
    // Two 32-bit draws make one 64-bit value: 16 hex digits, and the closing zero fills the 17th
    // byte of the buffer.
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
    // The worker looks at stop_ only once pending_ is empty, so lines already handed over are
    // still written before the join returns.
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
            const bool ok = write(dir, lines, err);
            std::lock_guard lock(m_);
            handed_ += count;
            finished_ += count;
            if (ok) written_ += count;
            if (!ok && error_.empty()) error_ = err;
            return;
        }
        std::unique_lock lock(m_);
        // The thread starts with the first batch, so a run that flushes nothing never has one.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        // Batches that arrive while the worker is writing pile up here and go out as one write,
        // into the folder given last.
        pending_ += lines;
        pendingCount_ += count;
        dir_ = dir;
        // With 5 events handed before and 3 now, the target is 8, and a waiting caller sleeps
        // until finished_ reaches 8. A count of 0 waits for the earlier batches alone.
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
    // Waits for the batches under way first; one that ended later would add its count to the fresh
    // zero. handed_ and finished_ run on, as only their difference matters.
    void resetCounts() {
        std::unique_lock lock(m_);
        done_.wait(lock, [&] { return finished_ >= handed_; });
        written_ = 0;
    }

  private:
    void run() {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || !pending_.empty(); });
            if (pending_.empty() && stop_) return;
            std::string lines = std::exchange(pending_, {});
            const uint64_t count = std::exchange(pendingCount_, 0);
            const std::filesystem::path dir = dir_;
            // The lock is released during the disk work, so hand can add lines meanwhile. That is
            // why the lines, count and folder are taken as local copies.
            lock.unlock();
            std::string err;
            const bool ok = write(dir, lines, err);
            lock.lock();
            if (ok) written_ += count;
            if (!ok && error_.empty()) error_ = err;
            // Failed batches count as finished too, or a caller waiting in hand would never wake.
            // Only written_ tells success.
            finished_ += count;
            done_.notify_all();
        }
    }

    static bool write(const std::filesystem::path& dir, const std::string& lines,
                      std::string& err) {
        std::error_code ec;
        // Beside the store, in a folder that exists only if the store could make it.
        std::filesystem::create_directory(dir, ec);
        const auto file = dir / "events.jsonl";
        const auto size = std::filesystem::file_size(file, ec);
        // A missing file sets ec and so skips the rotation. The size > 0 test lets a batch larger
        // than the limit go whole into an empty file.
        if (!ec && size > 0 && size + lines.size() > kRotateBytes) {
            // events.1 becomes events.2 (the oldest goes), events becomes events.1.
            for (int i = kFiles - 1; i >= 1; --i) {
                const auto to = dir / ("events." + std::to_string(i) + ".jsonl");
                const auto from =
                    i == 1 ? file : dir / ("events." + std::to_string(i - 1) + ".jsonl");
                // Runs from the highest number down, so each target has been moved on before it is
                // replaced. Errors are passed over, since the older files need not exist yet.
                std::filesystem::rename(from, to, ec);
            }
        }
        std::FILE* f = std::fopen(file.c_str(), "ab");
        if (!f) {
            err = "cannot open " + file.string();
            return false;
        }
        const bool ok = std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
        // The stream is buffered, so a full disk may show only when it is closed; both results
        // have to be good.
        const bool closed = std::fclose(f) == 0;
        if (!ok || !closed) {
            err = "cannot write " + file.string();
            return false;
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
};

struct State {
    std::filesystem::path folder;
    std::string session = newSessionId();
    uint64_t seq = 0;
    std::string buffer;
    uint64_t buffered = 0;
    uint64_t recorded = 0;
    bool failureLogged = false;
    // Declared last and so destroyed first: its destructor joins the thread while the rest of the
    // state still stands.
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

// An empty folder turns recording off. Lines already buffered go to the folder set when they are
// flushed.
void setFolder(const std::filesystem::path& f) {
    state().folder = f;
}
std::filesystem::path folder() {
    return state().folder;
}

bool optedOut() {
    return engine::prefs().getInt(kOptOutKey) == 1;
}
void setOptedOut(bool out) {
    engine::prefs().setInt(kOptOutKey, out ? 1 : 0);
    engine::prefs().save();
    // Drops the lines not yet flushed. seq is not turned back, so if 4 and 5 are dropped, the next
    // line recorded after opting in again is 6.
    if (out) {
        State& s = state();
        s.buffer.clear();
        s.buffered = 0;
    }
}

void record(std::string_view event, std::string_view mode) {
    State& s = state();
    if (s.folder.empty() || optedOut()) return;
    std::string& b = s.buffer;
    b += "{\"time\":\"";
    b += isoTime();
    b += "\",\"session\":\"";
    b += s.session;
    b += "\",\"seq\":";
    // Counted up before use, so a session's first line has seq 1.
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
        // takeError empties the writer's slot even when a failure has been logged before, so later
        // ones are dropped quietly.
        if (const std::string err = s.writer.takeError(); !err.empty() && !s.failureLogged) {
            s.failureLogged = true;
            engine::log("ANALYTICS: " + err + "; events are not kept");
        }
    };
    logFailure();
    // A waited flush goes on with an empty buffer, because earlier batches may still be on their
    // way to the file.
    if (s.buffer.empty() && !wait) return;
    // Lines and count are emptied together; the writer's totals rely on the count matching the
    // lines.
    s.writer.hand(std::exchange(s.buffer, {}), std::exchange(s.buffered, 0), s.folder, wait);
    if (wait) logFailure();
}

uint64_t recorded() {
    return state().recorded;
}
uint64_t written() {
    return state().writer.written();
}

void reset() {
    State& s = state();
    // Comes first, so that the old session's batches are on disk or failed before the counters
    // restart. Lines still in the buffer are dropped; the folder stays.
    s.writer.resetCounts();
    s.session = newSessionId();
    s.seq = 0;
    s.buffer.clear();
    s.buffered = 0;
    s.recorded = 0;
    s.failureLogged = false;
}

}  // namespace analytics
