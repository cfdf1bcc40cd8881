// The command line of the zentrel executable.
#pragma once

#include <optional>
#include <string>
#include <utility>

// The fixed frame times a run accepts, in seconds.
inline constexpr double kMinDt = 0.001;
inline constexpr double kMaxDt = 1.0;

struct Options {
    bool headless = false;
    std::optional<std::string> script;  // a file, or "-" for standard input
    // A recorded game played again: its seed and store, in a folder of its own, headless
    // unless a screenshot is asked for.
    std::optional<std::string> replay;
    std::optional<unsigned long long> seed;
    std::optional<std::string> dataDir;
    double dt = 1.0 / 60.0;
    bool dtGiven = false;
    int width = 1080, height = 1920;
    bool sizeGiven = false;
    std::optional<std::string> screenshot;
    // A headless or scripted run writes its sound here, mixed in game time (16-bit stereo WAV).
    std::optional<std::string> audioOut;
    std::optional<std::string> lang;  // a catalog's code, en or en-XA
    bool frameStats = false;
    bool dev = false;  // developer keys: G ends the game, R restarts the scene
    // Draws the game's icon, size x size pixels, into a PNG file and exits.
    std::optional<std::pair<int, std::string>> icon;
    bool version = false;
    bool help = false;
};

// Parses argv; on a bad argument fills `error` and returns nothing.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);

const char* usageText();

// Why a file named on the command line cannot be read, or written (made when missing): a
// sentence to follow its name; empty when nothing stands in the way.
std::string unreadableFile(const std::string& path);
std::string unwritableFile(const std::string& path);
