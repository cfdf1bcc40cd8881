// Games played headless by the real game, their records read back and replayed on the rules
// alone: the record must prove the score the game showed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/record_json/record_json.h"
#include "tests/temp_dir.h"

// Plays scripted games in the real binary, then checks the record each one leaves against what the
// game itself reported. A script is cut at its restart marks and runPart runs the pieces in order,
// one process each, on the same data folder, which is what lets a later process resume the game.
// The last dump of the last process gives the score shown. The record is then parsed and its moves
// replayed without the binary, and the two scores must agree.
extern char** environ;

namespace {

// A file that can't be opened reads as an empty string, so callers have to check for that
// themselves.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one process of a golden game on `data`; returns its last dump.
nlohmann::json runPart(const std::string& lines, uint64_t seed, const std::filesystem::path& data) {
    const std::filesystem::path script = data / "part.script", out = data / "part.out";
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the child opens it.
    std::ofstream(script) << lines;
    // Named strings, because argv keeps pointers into them that must stay valid until the spawn.
    const std::string seedText = std::to_string(seed), dataText = (data / "d").string(),
                      scriptText = script.string();
    std::vector<const char*> argv = {ZENTREL_BINARY,     "--headless", "--dev",          "--seed",
                                     seedText.c_str(),   "--data-dir", dataText.c_str(), "--script",
                                     scriptText.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // O_TRUNC matters as the parts of a game share this path: without it, dumps of a longer
    // earlier part could remain after the new ones.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv.data()), environ),
              0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    // The output is complete only once the child has ended, so this comes before the read.
    waitpid(pid, &status, 0);
    nlohmann::json last;
    std::istringstream dumps(readAll(out));
    for (std::string line; std::getline(dumps, line);)
        if (!line.empty() && line[0] == '{') last = nlohmann::json::parse(line, nullptr, false);
    return last;
}

}  // namespace

TEST(RealGames, RecordsOfHeadlessGamesReplayToTheirScore) {
    // Games that end: by the rules, by the developer's key, in colour, and across a resume.
    const char* games[] = {"09-poor-over3-a", "17-over5-a",       "21-key-g-size4",
                           "26-resume-twice", "31-refused-mixed", "40-colour-poor-a",
                           "45-colour-resume"};
    for (const char* game : games) {
        SCOPED_TRACE(game);
        const std::string text = readAll(std::filesystem::path(ZENTREL_SOURCE_DIR) /
                                         "tests/golden" / (std::string(game) + ".script"));
        ASSERT_FALSE(text.empty());
        // The mark is 7 characters long, and stoull stops at the first character after the digits.
        const uint64_t seed = std::stoull(text.substr(text.find("# seed ") + 7));
        testing_support::TempDir dir;
        nlohmann::json last;
        for (size_t from = 0; from < text.size();) {
            size_t to = text.find("# restart\n", from);
            if (to == std::string::npos) to = text.size();
            last = runPart(text.substr(from, to - from), seed, dir.path());
            // Skips the 10 characters of the restart mark. After the last part this goes past the
            // end of the text, which ends the loop.
            from = to + 10;
        }
        ASSERT_TRUE(last.is_object());
        std::vector<std::filesystem::path> records;
        std::error_code ec;
        // With the error code, a missing folder gives an empty listing instead of an exception,
        // and the count below reports it.
        for (const auto& e : std::filesystem::directory_iterator(dir.path() / "d/replays", ec))
            if (e.path().extension() == ".json") records.push_back(e.path());
        ASSERT_EQ(records.size(), 1u) << "one game, one record";
        const record_json::Parsed p = record_json::parseRecord(readAll(records[0]));
        ASSERT_TRUE(p.record) << p.error;
        const model::Replayed r = model::replay(*p.record);
        EXPECT_TRUE(r.ok()) << r.error;
        const bool colour = p.record->mode == model::Mode::Colour;
        // A colour game's score stands under a key of its own in the dump; the comparison is
        // exact, with no tolerance.
        EXPECT_EQ(r.score, last[colour ? "scoreRubic" : "score"].get<double>());
        EXPECT_EQ(p.record->seed, seed) << "the run's first game is dealt from its seed";
        EXPECT_FALSE(p.record->moves.empty());
    }
}
