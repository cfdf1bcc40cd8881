/*
 * Writes two kinds of file into the replays folder: a text script of one run, and a JSON record of
 * a finished game. The script opens with the seed, the clock, the stored entries and the screen
 * size. After that, frame() only counts frames, and the input tap writes out that count before its
 * own event line, so the text keeps the order in which things happened. finish() detaches the tap,
 * ends the script and deletes it if no game was played. replaySeed() and replayClock() read the
 * opening lines back, so their format and order must match what the constructor writes.
 */
#include "app/game_replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/time.h"
#include "game/board/main_cube_create.h"
#include "game/core/profile_store.h"
#include "game/model/game_record.h"

namespace {

// Must stay the exact first line of a recording: replaySeed() compares the whole line and turns
// down a file that differs.
constexpr const char* kHeader = "# zentrel replay";

// Seventeen significant digits are enough for a double to read back as the same value, which a
// frame time needs to replay exactly.
std::string number(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}
// Nine digits do the same for a float; seventeen would only add length.
std::string number(float v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

}  // namespace

void pruneReplays(const std::filesystem::path& dir, int keep) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and nothing is removed.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".script" &&
            e.path().filename().string().rfind("game-", 0) == 0)
            files.push_back(e.path());
    // The names start with the time they were made: sorted by name is sorted by age.
    std::sort(files.begin(), files.end());
    // Adding keep to i avoids subtracting from an unsigned size, which would wrap when there are
    // fewer files than keep. With 22 files and keep 19, i takes 0, 1 and 2, so the three oldest
    // go. A negative keep counts as 0 and removes them all.
    for (size_t i = 0; i + static_cast<size_t>(std::max(keep, 0)) < files.size(); ++i)
        std::filesystem::remove(files[i], ec);
}

GameRecorder::GameRecorder(const std::filesystem::path& dataDir, uint64_t seed) {
    // An early return leaves out_ closed; frame() then does nothing and finish() has no file to
    // end.
    if (dataDir.empty()) return;
    const std::filesystem::path dir = dataDir / "replays";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        engine::log("REPLAY NOT RECORDED: " + dir.string());
        return;
    }
    // One fewer than the limit, as the file opened below takes the last place: 19 old ones and
    // this one make 20.
    pruneReplays(dir, kKept - 1);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count() %
                        1000000;
    char name[64];
    // The microseconds are padded to six digits so that sorting by name still follows time within
    // one second.
    std::snprintf(name, sizeof name, "game-%s-%06lld.script", stamp,
                  static_cast<long long>(micros));
    file_ = dir / name;
    out_.open(file_);
    if (!out_) {
        engine::log("REPLAY NOT RECORDED: " + file_.string());
        file_.clear();
        return;
    }
    // The game's own calendar, which a scripted run fixes: the replay's timed rewards start there.
    out_ << kHeader << "\n# seed " << seed << "\n# clock "
         << static_cast<long long>(engine::wallClock()) << "\n";
    // The store as the game found it: a replay starts from an empty folder.
    for (const auto& [k, v] : game::storedEntries()) {
        // Fields on a line are parted by spaces, so a key holding whitespace could not be told
        // from its type and value.
        if (k.find_first_of(" \t\r\n") != std::string::npos) continue;
        if (const int* i = std::get_if<int>(&v)) {
            out_ << "pref " << k << " int " << *i << "\n";
        } else if (const float* f = std::get_if<float>(&v)) {
            out_ << "pref " << k << " float " << number(*f) << "\n";
        } else {
            const std::string& sv = std::get<std::string>(v);
            // A value the line cannot carry whole is left out rather than cut.
            if (sv.find_first_of("\r\n") == std::string::npos &&
                (sv.empty() || (sv.front() != ' ' && sv.front() != '\t')))
                out_ << "pref " << k << " string " << sv << "\n";
        }
    }
    auto& in = engine::input();
    out_ << "raw screen " << in.screenWidth() << " " << in.screenHeight() << "\n";
    // The callback holds this object's address, so finish() must detach it before the recorder is
    // gone.
    in.setTap([this](const engine::Input::FedEvent& e) {
        using K = engine::Input::FedEvent::Kind;
        // Frames counted so far ran before this event and must be written first: three frames and
        // then a key give "frames 3" followed by "raw key".
        flushFrames();
        switch (e.kind) {
            case K::ScreenSize:
                // The event carries the width in id and the height in v.x, giving the same line
                // form as the first screen line.
                out_ << "raw screen " << e.id << " " << static_cast<int>(e.v.x) << "\n";
                break;
            case K::MouseMove:
                out_ << "raw mouse " << number(e.v.x) << " " << number(e.v.y) << "\n";
                break;
            case K::MouseButton:
                out_ << "raw button " << e.id << " " << (e.flag ? 1 : 0) << "\n";
                break;
            case K::Wheel:
                out_ << "raw wheel " << number(e.v.x) << "\n";
                break;
            case K::TouchDown:
            case K::TouchMove:
                out_ << "raw " << (e.kind == K::TouchDown ? "touch-down " : "touch-move ") << e.id
                     << " " << number(e.v.x) << " " << number(e.v.y) << "\n";
                break;
            case K::TouchUp:
                out_ << "raw touch-up " << e.id << " " << (e.flag ? 1 : 0) << "\n";
                break;
            case K::Key:
                out_ << "raw key " << e.id << " " << (e.flag ? 1 : 0) << "\n";
                break;
            case K::Axis:
                if (e.axis.find_first_of(" \t\r\n") == std::string::npos)
                    out_ << "raw axis " << e.axis << " " << number(e.v.x) << "\n";
                break;
            case K::Acceleration:
                out_ << "raw accel " << number(e.v.x) << " " << number(e.v.y) << " "
                     << number(e.v.z) << "\n";
                break;
        }
    });
}

GameRecorder::~GameRecorder() {
    finish();
}

void GameRecorder::flushFrames() {
    if (pendingFrames_ > 0) out_ << "frames " << pendingFrames_ << "\n";
    pendingFrames_ = 0;
}

// Frames of equal length are run together. Lengths 0.5, 0.5, 0.25 give "dt 0.5", "frames 2", "dt
// 0.25", and the last frame stays pending until an event, another length or finish(). dt_ starts
// at -1, so the first frame writes its length.
void GameRecorder::frame(double dt) {
    if (!out_.is_open()) return;
    // Latched, so a game seen as started on one frame still counts if the flag is down again by
    // the end.
    if (MainCubeCreate::gameStarted) played_ = true;
    if (dt != dt_) {
        flushFrames();
        out_ << "dt " << number(dt) << "\n";
        dt_ = dt;
    }
    ++pendingFrames_;
}

// May be called by hand and again by the destructor; finished_ makes the second call do nothing.
void GameRecorder::finish() {
    if (finished_) return;
    finished_ = true;
    engine::input().setTap(nullptr);
    if (!out_.is_open()) return;
    if (MainCubeCreate::gameStarted) played_ = true;
    // The pending frames must come before the dump line, or the replay would dump its state too
    // early.
    flushFrames();
    out_ << "dump\n";
    out_.close();
    std::error_code ec;
    if (!played_) std::filesystem::remove(file_, ec);
}

// Needs the header on the first line and the seed on the second; a missing or different line gives
// nothing.
std::optional<uint64_t> replaySeed(const std::string& file) {
    std::ifstream in(file);
    std::string first, second;
    if (!std::getline(in, first) || first != kHeader || !std::getline(in, second)) return {};
    unsigned long long seed = 0;
    if (std::sscanf(second.c_str(), "# seed %llu", &seed) != 1) return {};
    return seed;
}

std::optional<int64_t> replayClock(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    // The clock is written on the third line, so the search stops there and never reads into the
    // stored entries.
    for (int i = 0; i < 3 && std::getline(in, line); ++i) {
        long long clock = 0;
        if (std::sscanf(line.c_str(), "# clock %lld", &clock) == 1) return clock;
    }
    return {};
}

namespace {

// The real time, to the microsecond: a scripted run's calendar stands still, and names must not.
std::string stampNow() {
    // One reading supplies both the seconds and the microseconds, so the two parts belong to the
    // same moment.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
        1000000;
    char out[48];
    std::snprintf(out, sizeof out, "%s-%06lld", stamp, static_cast<long long>(micros));
    return out;
}

// True only when every byte was written, synced and the file closed without error.
bool writeSynced(const std::filesystem::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped. An error
    // leaves done short, which makes ok false.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when ok is already false.
    return ::close(fd) == 0 && ok;
}

// Shares the folder with the scripts; the extension test keeps each kind's pruning away from the
// other's files.
void pruneRecords(const std::filesystem::path& dir, int keep) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json" && e.path().filename().string().rfind("game-", 0) == 0)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + static_cast<size_t>(std::max(keep, 0)) < files.size(); ++i)
        std::filesystem::remove(files[i], ec);
}

}  // namespace

std::filesystem::path writeGameRecord(const std::filesystem::path& dataDir,
                                      const model::GameRecord& r) {
    if (dataDir.empty()) return {};
    const std::filesystem::path dir = dataDir / "replays";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string stamp = stampNow();
    std::filesystem::path file;
    for (int n = 0; n < 1000; ++n) {
        // The first try has no suffix; if that name is taken, "-1", "-2" and so on follow.
        file = dir / ("game-" + stamp + (n ? "-" + std::to_string(n) : "") + ".json");
        if (!std::filesystem::exists(file, ec)) break;
    }
    // In the same folder, so the rename stays within one file system. The leading dot and the
    // .part ending keep it out of pruneRecords().
    const std::filesystem::path part = dir / ("." + file.filename().string() + ".part");
    if (ec || !writeSynced(part, model::recordToJson(r) + "\n")) {
        engine::log("GAME RECORD NOT WRITTEN: " + file.string());
        std::filesystem::remove(part, ec);
        return {};
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        engine::log("GAME RECORD NOT WRITTEN: " + file.string() + ": " + ec.message());
        std::filesystem::remove(part, ec);
        return {};
    }
    // The rename itself is kept only once the folder is synced.
    if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    // Runs after the rename, so the new record is counted among those kept.
    pruneRecords(dir, kRecordsKept);
    return file;
}
