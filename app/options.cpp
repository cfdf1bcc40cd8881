/*
 * Turns the command line into an Options value, or into one error message. parseOptions walks the
 * arguments from left to right and compares each with the known names. Options that take a value
 * pull the next argument through a small lambda, and numbers are checked for form and range before
 * they are stored. The first bad argument ends the walk, so no partly filled Options reaches the
 * caller. usageText holds the help text on its own, and parsing does not read it.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Takes the whole string or nothing: "0.5" passes, while "0.5s" leaves `end` on the "s" and is
// refused, and an empty string leaves `end` at the start. strtod also reads "inf" and "nan", which
// isfinite turns away. `out` is written even when the result is false, so use it only after a
// true.
bool parseDouble(const char* s, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s, &end);
    return errno == 0 && end != s && *end == '\0' && std::isfinite(out);
}
}  // namespace

// Nothing ties this text to the comparisons in parseOptions, so a new option or a changed limit
// has to be entered in both places.
const char* usageText() {
    return "usage: zentrel [options]\n"
           "  --headless          no window: null renderer and audio, fixed frame time\n"
           "  --script FILE|-     run a script of commands (\"-\": read standard input)\n"
           "  --replay FILE       play a recorded game again (DATA/replays/game-*.script)\n"
           "  --seed N            make every random draw repeatable\n"
           "  --data-dir DIR      where the saved game and settings live\n"
           "                      (default $XDG_DATA_HOME/zentrel or ~/.local/share/zentrel)\n"
           "  --dt SECONDS        fixed frame time (default 1/60)\n"
           "  --size WxH          window size in pixels (default 1080x1920 headless, 540x960 "
           "windowed)\n"
           "  --screenshot FILE   write the last frame as a PNG when the run ends\n"
           "  --frame-stats       print frame-time percentiles at exit\n"
           "  --dev               developer keys: G ends the game, R restarts the scene\n"
           "  --icon SIZE FILE    draw the game's icon, SIZE pixels square, into FILE (PNG)\n"
           "  --version           print the version\n"
           "  --help              this text\n";
}

// A repeated option overwrites the earlier value, and an option not given keeps the default from
// the struct. --help and --version only set a flag, so a bad argument after them still makes the
// parse fail.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            // Moves the loop's own index, so the value is not read again as an option. The value
            // is taken as it stands: "--script --headless" gives a script named "--headless".
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            const char* v = value("--script");
            if (!v) return std::nullopt;
            o.script = v;
        } else if (a == "--replay") {
            const char* v = value("--replay");
            if (!v) return std::nullopt;
            o.replay = v;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return std::nullopt;
            char* end = nullptr;
            // strtoull reports overflow through errno but never clears it, so an old error would
            // make a good number look bad.
            errno = 0;
            const unsigned long long s = std::strtoull(v, &end, 10);
            // strtoull accepts a minus sign and wraps the result to a huge number, hence the
            // separate test for '-'.
            if (errno != 0 || end == v || *end != '\0' || v[0] == '-') {
                error = "--seed needs a whole number, not \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return std::nullopt;
            o.dataDir = v;
        } else if (a == "--dt") {
            const char* v = value("--dt");
            if (!v) return std::nullopt;
            double d = 0;
            if (!parseDouble(v, d) || d <= 0 || d > 1) {
                error = "--dt needs a number of seconds above 0 and at most 1, not \"" +
                        std::string(v) + "\"";
                return std::nullopt;
            }
            o.dt = d;
            // Lets a caller tell a frame time that was asked for from the default, even when both
            // are 1/60.
            o.dtGiven = true;
        } else if (a == "--size") {
            const char* v = value("--size");
            if (!v) return std::nullopt;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // Exactly three conversions must succeed. "800x600" gives 3, "800x" gives 2, and
            // "800x600px" gives 4 because `extra` catches the "p".
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
                w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "--size needs WIDTHxHEIGHT in pixels (64 to 16384), not \"" +
                        std::string(v) + "\"";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else if (a == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return std::nullopt;
            o.screenshot = v;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--icon") {
            const char* size = value("--icon");
            if (!size) return std::nullopt;
            // The second call takes the argument after the size, so --icon uses up two. With only
            // one left the message is "--icon needs a value".
            const char* file = value("--icon");
            if (!file) return std::nullopt;
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(size, &end, 10);
            if (errno != 0 || end == size || *end != '\0' || n < 16 || n > 1024) {
                error = "--icon needs a size in pixels from 16 to 1024, not \"" +
                        std::string(size) + "\"";
                return std::nullopt;
            }
            o.icon = std::make_pair(static_cast<int>(n), std::string(file));
        } else if (a == "--frame-stats") {
            o.frameStats = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return std::nullopt;
        }
    }
    return o;
}
