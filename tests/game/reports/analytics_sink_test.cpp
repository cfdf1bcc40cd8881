// The local analytics log: every raised event reaches the file, in order, also a burst; the
// files rotate and stay three; a folder that cannot be written costs one log line and no play;
// a link laid in the log's place is never written through.
#include "game/reports/analytics_sink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/harness.h"
#include "engine/log.h"
#include "engine/store.h"
#include "game/core/names.h"
#include "game/reports/analytics_event_control.h"
#include "game/scenes/main_scene.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty list, as getline fails at once. all()
// relies on that for numbered files that do not exist yet.
std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
// Reads one value from a flat JSON line without a parser: it finds the quoted key with its colon,
// then takes the text up to the next quote, or for a bare value up to the next comma or brace.
// From {"seq":12,"event":"x"} it gives 12 and x; an absent key gives an empty string. It needs the
// value right after the colon and no escaped quotes in it.
std::string field(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    size_t at = line.find(k);
    if (at == std::string::npos) return {};
    at += k.size();
    if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find_first_of(",}", at) - at);
}

class AnalyticsLog : public ::testing::Test {
  protected:
    engine::Harness h;
    // The test's name keeps tests of this fixture in separate folders. The current test is already
    // known when the fixture is constructed, so an initialiser may ask for it.
    fs::path dir =
        fs::temp_directory_path() /
        ("zentrel-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override {
        // What an earlier run left goes first, and the sink gets its folder before the scene
        // loads, because AppOpened has to be the first line in it.
        fs::remove_all(dir);
        analytics::reset();
        analytics::setFolder(dir);
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kScene1);
        h.frames(1);
    }
    void TearDown() override {
        // Flush while the folder is still set, then detach the sink, then delete. Deleting first
        // would let a late flush create the folder again.
        analytics::flush(true);
        analytics::setFolder({});
        fs::remove_all(dir);
    }
    // Every kept line, oldest first. A higher number means an older file, so with three files the
    // order is events.2, events.1, events.jsonl, and the sequence numbers should run on across the
    // joins.
    std::vector<std::string> all() {
        std::vector<std::string> out;
        for (int i = analytics::kFiles - 1; i >= 0; --i) {
            const auto f =
                dir / (i == 0 ? "events.jsonl" : "events." + std::to_string(i) + ".jsonl");
            for (auto& l : linesOf(f)) out.push_back(l);
        }
        return out;
    }
};

TEST_F(AnalyticsLog, EveryEventOfABurstArrivesInOrderAndTheQuitIsLast) {
    {
        const int n = 10000;  // raised in one frame
        const char* names[] = {"button_pause_clicked", "button_continue_clicked",
                               "pause_continue_clicked"};
        for (int i = 0; i < n; ++i) AnalyticsEventControl::Raise(names[i % 3]);
        h.frames(1);
        // No flush is called after this: quitting alone must put the burst and its own event on
        // disk before all() reads the files.
        h.engine.quitApp();
        const auto lines = all();
        ASSERT_EQ(lines.size(), static_cast<size_t>(n) + 2)
            << "AppOpened, the burst and application_quit";
        EXPECT_EQ(analytics::written(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(field(lines[i], "seq"), std::to_string(i + 1));
            const std::string want = i == 0                  ? "AppOpened"
                                     : i + 1 == lines.size() ? "application_quit"
                                                             : names[(i - 1) % 3];
            ASSERT_EQ(field(lines[i], "event"), want) << "line " << i;
            ASSERT_EQ(field(lines[i], "mode"), "normal");
            ASSERT_EQ(field(lines[i], "session"), field(lines[0], "session"));
            ASSERT_FALSE(field(lines[i], "time").empty());
            ASSERT_FALSE(field(lines[i], "version").empty());
        }
    }
}

TEST_F(AnalyticsLog, NamesOutsideTheTableAreRefused) {
    engine::clearLog();
    // The misspelling is deliberate: the name must be missing from the table and must be quoted in
    // the log as it was given.
    AnalyticsEventControl::Raise("button_play_clikced");
    AnalyticsEventControl::Raise("AppOpened");  // sent once a process by the game itself
    h.frames(1);
    analytics::flush(true);
    const auto lines = all();
    // The single line left is the AppOpened that belongs to the start in SetUp; neither name
    // raised here adds one.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(field(lines[0], "event"), "AppOpened");
    EXPECT_TRUE(engine::logContains("UNKNOWN ANALYTICS EVENT button_play_clikced"));
}

TEST_F(AnalyticsLog, FilesRotateAtAMegabyteAndStayThree) {
    // Four megabytes of events, written in many flushes.
    uint64_t raised = 0;
    // 32 rounds of 1000 make 32000 events. Three files cannot hold four megabytes, so the oldest
    // lines must be dropped, and a flush in each round gives rotation many chances to go wrong.
    for (int round = 0; round < 32; ++round) {
        for (int i = 0; i < 1000; ++i, ++raised) AnalyticsEventControl::Raise("score_500");
        h.frames(1);
        analytics::flush(true);
    }
    EXPECT_FALSE(fs::exists(dir / "events.3.jsonl"));
    for (const char* f : {"events.jsonl", "events.1.jsonl", "events.2.jsonl"}) {
        ASSERT_TRUE(fs::exists(dir / f)) << f;
        EXPECT_LE(fs::file_size(dir / f), analytics::kRotateBytes) << f;
    }
    // The kept lines are the newest ones, none missing between them.
    const auto lines = all();
    ASSERT_GT(lines.size(), 10000u);
    // AppOpened took number 1, so the last of the 32000 events carries 32001.
    EXPECT_EQ(field(lines.back(), "seq"), std::to_string(raised + 1)) << "after AppOpened";
    // A line lost or doubled where one file ends and the next begins breaks the step of one. A
    // line without a number fails too, since stoull throws on an empty string.
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_EQ(std::stoull(field(lines[i], "seq")), std::stoull(field(lines[i - 1], "seq")) + 1);
}

TEST_F(AnalyticsLog, AFolderThatCannotBeWrittenIsSaidOnceAndPlayGoesOn) {
    fs::create_directories(dir.parent_path());
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // first flush. AppOpened from SetUp must still be waiting in memory here, or the count of
    // written events below could not be 0.
    std::ofstream(dir.string()) << "a file where the folder should be";
    engine::clearLog();
    for (int i = 0; i < 3; ++i) {
        AnalyticsEventControl::Raise("button_pause_clicked");
        h.frames(1);
        analytics::flush(true);
    }
    int said = 0;
    // rfind with position 0 matches only at the start of the line, and each match adds one.
    for (const auto& l : engine::takeLogLines()) said += l.rfind("ANALYTICS:", 0) == 0;
    EXPECT_EQ(said, 1);
    // An event counts as recorded when it is taken in and as written only when it reaches the
    // file, so a failing disk shows as the gap between the two.
    EXPECT_EQ(analytics::written(), 0u);
    EXPECT_EQ(analytics::recorded(), 4u) << "AppOpened and the three";
    h.frames(5);
    EXPECT_EQ(h.engine.activeSceneName(), names::kScene1);
    fs::remove(dir);
}

// What may stand where the log or its folder goes, laid before the first write: each is said
// in one line, and nothing is ever written through it, even once it is gone again.
TEST_F(AnalyticsLog, ALinkOrPipeInTheLogsPlaceIsSaidAndNeverWrittenThrough) {
    // Beside the log's folder, not inside it, so that removing the folder leaves the target to be
    // checked. remove_all deletes a link itself and does not follow it.
    const fs::path elsewhere = dir.string() + "-elsewhere";
    // One obstacle a row: how to lay it, a piece of the log line it must cause, and whether the
    // sink stays shut after the obstacle is gone.
    const struct {
        const char* what;
        std::function<void()> lay;
        const char* said;
        bool stopsTheRun;
    } cases[] = {
        {"a link to a file",
         [&] {
             fs::create_directories(dir);
             std::ofstream(elsewhere.string()) << "";
             fs::create_symlink(elsewhere, dir / "events.jsonl");
         },
         "events.jsonl is a symbolic link", true},
        {"a dangling link",
         [&] {
             fs::create_directories(dir);
             // The target was removed just before, so it does not exist. A plain open for writing
             // would follow the link and create it.
             fs::create_symlink(elsewhere, dir / "events.jsonl");
         },
         "events.jsonl is a symbolic link", true},
        {"a link in place of the folder",
         [&] {
             fs::create_directories(elsewhere);
             fs::create_directory_symlink(elsewhere, dir);
         },
         "is a symbolic link", true},
        {"a pipe with no reader",
         [&] {
             fs::create_directories(dir);
             // Opening a pipe for writing normally blocks until a reader comes, so a sink that
             // just opened it would hang the test here.
             ASSERT_EQ(::mkfifo((dir / "events.jsonl").c_str(), 0644), 0);
         },
         "not a plain file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Events still pending go out before the folder is emptied. The reset then brings the
        // written count back to 0 and lifts the refusal left by the case before, so the rows do
        // not depend on each other.
        analytics::flush(true);
        fs::remove_all(dir);
        fs::remove_all(elsewhere);
        analytics::reset();
        c.lay();
        // exists() follows links, so this is false for the dangling link and for the pipe, and
        // true for the two rows that make a target.
        const bool had = fs::exists(elsewhere);
        engine::clearLog();
        AnalyticsEventControl::Raise("button_pause_clicked");
        h.frames(1);
        analytics::flush(true);
        std::vector<std::string> said;
        for (const auto& l : engine::takeLogLines())
            if (l.rfind("ANALYTICS:", 0) == 0) said.push_back(l);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
        EXPECT_EQ(analytics::written(), 0u);
        if (fs::is_regular_file(elsewhere)) {
            EXPECT_EQ(fs::file_size(elsewhere), 0u);
        }
        if (fs::is_directory(elsewhere)) {
            EXPECT_TRUE(fs::is_empty(elsewhere));
        }
        EXPECT_EQ(fs::exists(elsewhere), had) << "nothing made through a dangling link";
        // The link taken away, a link stays refused for the run; other failures may pass.
        fs::remove_all(dir);
        AnalyticsEventControl::Raise("button_pause_clicked");
        h.frames(1);
        analytics::flush(true);
        // For the three links the count stays 0 and no log appears even with the way clear. After
        // the pipe, the next flush creates the file and writes.
        EXPECT_EQ(analytics::written() == 0, c.stopsTheRun);
        EXPECT_EQ(fs::exists(dir / "events.jsonl"), !c.stopsTheRun);
    }
    // TearDown removes only the log's folder.
    fs::remove_all(elsewhere);
}

TEST_F(AnalyticsLog, OptingOutKeepsEverythingOffTheDisk) {
    analytics::setOptedOut(true);
    AnalyticsEventControl::Raise("button_pause_clicked");
    h.frames(1);
    h.engine.quitApp();
    // AppOpened was raised in SetUp, before the opt-out, so events already waiting must be dropped
    // as well, and quitting must not write them.
    EXPECT_FALSE(fs::exists(dir / "events.jsonl"));
    EXPECT_EQ(engine::prefs().getInt(analytics::kOptOutKey), 1);
    analytics::setOptedOut(false);
}

}  // namespace
