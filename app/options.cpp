/*
 * Turns the process's arguments into one Options value or one error sentence, and tells whether a
 * named path can be read or written. parseOptions walks argv, splits off a value attached with
 * "=", and hands each word to takeOption, which tries plain flags, then options holding text, then
 * numeric ones. Those fetch values through a callback that moves the walk's index on, so the loop
 * need not know how many words an option takes. Rules between options are checked after the walk,
 * so their order on the command line does not matter.
 */
#include "app/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
// The whole string must be one finite number. An empty string leaves end == s, "1x" leaves end on
// the x, "1e999" sets errno to ERANGE, and "nan" fails isfinite; each gives false.
bool parseDouble(const char* s, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s, &end);
    return errno == 0 && end != s && *end == '\0' && std::isfinite(out);
}

// Digits alone: strtoull would take leading blanks, a sign, and wrap " -5" into a huge number.
bool parseWhole(const char* s, unsigned long long max, unsigned long long& out) {
    if (!*s) return false;
    for (const char* c = s; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    // strtoull sets errno on failure but does not clear it on success, so an old value must go
    // first. With max at ~0ULL the comparison below is always true, and ERANGE alone catches
    // 18446744073709551616.
    errno = 0;
    out = std::strtoull(s, nullptr, 10);
    return errno == 0 && out <= max;
}
// The options that are a word alone.
constexpr struct {
    const char* name;
    bool Options::*flag;
} kFlags[] = {
    {"--headless", &Options::headless},
    {"--dev", &Options::dev},
    {"--frame-stats", &Options::frameStats},
    {"--version", &Options::version},
    {"--help", &Options::help},
    {"-h", &Options::help},
};

// The options that name a file, a folder or a language, and the error when the name is empty.
constexpr struct {
    const char* name;
    std::optional<std::string> Options::*file;
    const char* empty;
} kFiles[] = {
    {"--script", &Options::script, "--script needs a file (or - for standard input), not \"\""},
    {"--replay", &Options::replay, "--replay needs a recorded game's file, not \"\""},
    {"--data-dir", &Options::dataDir, "--data-dir needs a folder, not \"\""},
    {"--screenshot", &Options::screenshot, "--screenshot needs a file name, not \"\""},
    {"--audio-out", &Options::audioOut, "--audio-out needs a file name, not \"\""},
    {"--lang", &Options::lang, "--lang needs a language code (de, pt_BR, en-XA...), not \"\""},
};

using Value = std::function<const char*(const char*)>;

// The options that take numbers: --seed, --dt, --size, --icon. False (with `error` set): a bad
// value; nothing: not one of them.
std::optional<bool> takeNumbers(const std::string& a, const Value& value, Options& o,
                                std::string& error) {
    if (a == "--seed") {
        const char* v = value("--seed");
        if (!v) return false;
        unsigned long long s = 0;
        if (!parseWhole(v, ~0ULL, s)) {
            error = "--seed needs a whole number from 0 to 18446744073709551615, not \"" +
                    std::string(v) + "\"";
            return false;
        }
        o.seed = s;
    } else if (a == "--dt") {
        const char* v = value("--dt");
        if (!v) return false;
        double d = 0;
        // Below a millisecond a script's waits would run for ever in all but name.
        if (!parseDouble(v, d) || !(d >= kMinDt && d <= kMaxDt)) {
            error = "--dt needs a frame time in seconds from 0.001 to 1, not \"" + std::string(v) +
                    "\"";
            return false;
        }
        o.dt = d;
        // dt already holds 1/60 by default, so this flag is what tells a chosen frame time from
        // the default one.
        o.dtGiven = true;
    } else if (a == "--size") {
        const char* v = value("--size");
        if (!v) return false;
        // Digits, an x, digits: no blanks, signs or numbers past the range.
        const char* x = std::strpbrk(v, "xX");
        unsigned long long w = 0, h = 0;
        // For "640x480" x points at index 3: the copy "640" and the tail "480" are parsed apart. A
        // missing x stops the chain before x + 1 is formed, and "640x480x2" fails because the tail
        // "480x2" is not all digits.
        const bool read =
            x && parseWhole(std::string(v, x).c_str(), 16384, w) && parseWhole(x + 1, 16384, h);
        if (!read || w < 64 || h < 64) {
            error =
                "--size needs WIDTHxHEIGHT in pixels (64 to 16384), not \"" + std::string(v) + "\"";
            return false;
        }
        o.width = static_cast<int>(w);
        o.height = static_cast<int>(h);
        o.sizeGiven = true;
    } else if (a == "--icon") {
        // Both values are fetched before either is judged, so "--icon 5" with nothing after it
        // reports the missing value, not the bad size. With "--icon=64 a.png" the first call gets
        // 64 and the second takes the next word.
        const char* size = value("--icon");
        if (!size) return false;
        const char* file = value("--icon");
        if (!file) return false;
        unsigned long long n = 0;
        if (!parseWhole(size, 1024, n) || n < 16) {
            error =
                "--icon needs a size in pixels from 16 to 1024, not \"" + std::string(size) + "\"";
            return false;
        }
        if (!*file) {
            error = "--icon needs a file name, not \"\"";
            return false;
        }
        o.icon = std::make_pair(static_cast<int>(n), std::string(file));
    } else {
        return std::nullopt;
    }
    return true;
}

// One option `a` (the word as given: `word`) and its values; false with `error` set when it
// is unknown or its value is bad.
bool takeOption(const std::string& a, const char* word, const Value& value, Options& o,
                std::string& error) {
    // A flag never calls value, and that is how parseOptions notices "--headless=1": the attached
    // text stays untaken. The assignment inside the return yields true, which is also the success
    // result.
    for (const auto& f : kFlags)
        if (a == f.name) return o.*f.flag = true;
    for (const auto& f : kFiles) {
        if (a != f.name) continue;
        const char* v = value(f.name);
        if (!v) return false;
        if (!*v) {
            error = f.empty;
            return false;
        }
        o.*f.file = v;
        return true;
    }
    // The test is on the optional, not on the bool in it: a numeric option with a bad value
    // returns false with its own error, and only an empty optional goes on to "unknown option".
    if (const auto taken = takeNumbers(a, value, o, error)) return *taken;
    error = std::string("unknown option \"") + word + "\" (see --help)";
    return false;
}

}  // namespace

// The folder test stands before access because a folder can pass R_OK too and would then be taken
// for a readable file.
std::string unreadableFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

// Nothing is created or opened, so the answer holds for the moment of asking and a later open can
// still fail. An existing file needs write permission itself; a missing one needs a folder that
// accepts new entries.
std::string unwritableFile(const std::string& path) {
    if (path.empty()) return "is no file name";
    if (path.back() == '/') return "names a folder, not a file";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
        if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
        return {};
    }
    // ENOENT is the one failure that may mean a new file can be made; others, such as ENOTDIR or
    // EACCES, end here.
    if (errno != ENOENT) return std::strerror(errno);
    // Missing: its folder must take a new file.
    const size_t slash = path.rfind('/');
    // "out.png" gives ".", "/out.png" gives "/" and "a/b/out.png" gives "a/b". The root needs its
    // own case because substr(0, 0) would be empty.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (::stat(folder.c_str(), &st) != 0)
        return "cannot be made: its folder " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "cannot be made: " + folder + " is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot be made in " + folder + ": " + std::strerror(errno);
    return {};
}

// The ranges and defaults here are typed by hand: 0.001 to 1 repeats kMinDt and kMaxDt, while 1/60
// and 1080x1920 repeat the initial values in Options. Change both places together.
const char* usageText() {
    return "usage: zentrel [options]\n"
           "  --headless          no window: null renderer and audio, fixed frame time\n"
           "  --script FILE|-     run a script of commands (\"-\": read standard input)\n"
           "  --replay FILE       play a recorded game again (DATA/replays/game-*.script)\n"
           "  --seed N            make every random draw repeatable\n"
           "  --data-dir DIR      where the saved game and settings live\n"
           "                      (default $XDG_DATA_HOME/zentrel or ~/.local/share/zentrel)\n"
           "  --dt SECONDS        fixed frame time, 0.001 to 1 (default 1/60)\n"
           "  --size WxH          window size in pixels (default 1080x1920 headless, 540x960 "
           "windowed)\n"
           "  --screenshot FILE   write the last frame as a PNG when the run ends\n"
           "  --audio-out FILE    write the sound of a headless or scripted run, in game time,\n"
           "                      as a 16-bit stereo WAV file\n"
           "  --lang CODE         speak this language (de, fr, pt_BR...; en-XA: longer, "
           "accented)\n"
           "                      (default the system's; English headless or with a script)\n"
           "  --frame-stats       print frame-time percentiles at exit\n"
           "  --dev               developer keys: G ends the game, R restarts the scene\n"
           "  --icon SIZE FILE    draw the game's icon, SIZE pixels square, into FILE (PNG)\n"
           "  --version           print the version\n"
           "  --help              this text\n"
           "A value may follow its option after \"=\" (--seed=5); \"--\" ends the options.\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // As GNU tools read them: "--" ends the options, and "--name=value" gives the value
        // (the first, for --icon) in the same word.
        if (a == "--") {
            if (i + 1 < argc) {
                error =
                    std::string("only options are taken, not \"") + argv[i + 1] + "\" (see --help)";
                return std::nullopt;
            }
            break;
        }
        std::optional<std::string> attached;
        bool attachedTaken = false;
        // Only words starting with "--" are split, at the first "=": "--lang=a=b" gives "--lang"
        // and "a=b", while "-h=1" stays whole and ends as an unknown option.
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = a.substr(eq + 1);
            a.resize(eq);
        }
        // Gives the attached text once, then the words after the option. Stepping i here keeps the
        // loop from reading a value as an option, so a value that begins with dashes is taken as
        // it is.
        auto value = [&](const char* name) -> const char* {
            if (attached && !attachedTaken) {
                attachedTaken = true;
                return attached->c_str();
            }
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (!takeOption(a, argv[i], value, o, error)) return std::nullopt;
        if (attached && !attachedTaken) {
            error = a + " takes no value, not \"" + *attached + "\"";
            return std::nullopt;
        }
    }
    // A recording brings its own lines and seed: another given beside it would go unheeded.
    if (o.replay && (o.script || o.seed)) {
        error = std::string("--replay plays the recording's own ") +
                (o.script ? "script: it takes no --script" : "seed: it takes no --seed");
        return std::nullopt;
    }
    if (o.audioOut && !o.headless && !o.script && !o.replay) {
        error = "--audio-out records a headless or scripted run: add --headless or --script";
        return std::nullopt;
    }
    if (o.headless && o.screenshot) {
        error =
            "--screenshot needs a window: --headless draws no picture (try "
            "SDL_VIDEODRIVER=offscreen without --headless)";
        return std::nullopt;
    }
    return o;
}
