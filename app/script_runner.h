// Runs a script of commands against the real game, one line at a time.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Screen pixels (top-left origin) of the centre of the shown UI object of that name, where a
// click on it lands; nothing when none is shown or another object covers it.
std::optional<glm::vec2> clickPointOf(const std::string& name);

// Screen pixels with the origin at the top-left from those with it at the bottom-left, and back.
glm::vec2 flipScreenY(glm::vec2 p);

class ScriptRunner {
  public:
    struct Host {
        // Runs one whole frame; false once the app must stop (the window was closed).
        std::function<bool()> frame;
        // Writes the current frame as a PNG; false when there is no picture to write.
        std::function<bool(const std::string&)> screenshot;
        // Sets the time of the frames that follow (a recorded game's own); none: refused.
        std::function<void(double)> frameTime;
    };
    enum class End { Finished, Quit, Kill, Error, Closed };

    ScriptRunner(Host host, std::ostream& out, std::ostream& err);
    // Runs every line of the stream; the result says how the script ended.
    End run(std::istream& in);

  private:
    using Words = std::vector<std::string>;
    // One command of the script: its name, how many words may follow it (the error when
    // they do not, or when the action finds them wrong), and what it does. The action gets
    // the line's words (the name first) and the line as it is; false: stop.
    struct Command {
        const char* name;
        size_t least, most;
        const char* usage;
        bool (ScriptRunner::*action)(const Words& w, const std::string& line);
    };
    static const Command kCommands[];

    bool execute(const std::string& line);  // false: stop (error or end requested)
    bool fail(const std::string& message);
    bool failUsage();  // the running command's usage as the error
    bool frames(long n);
    bool pointerFrame(glm::vec2 topLeftPx, int state);  // 0 move, 1 down, 2 up
    // The screen point of board cell `cell` in view; on failure the script stops with why.
    std::optional<glm::vec2> boardCell(const std::string& cmd, long cell);

    bool start(const Words& w, const std::string& line);
    bool daily(const Words& w, const std::string& line);
    bool runFrames(const Words& w, const std::string& line);
    bool wait(const Words& w, const std::string& line);
    bool untilLoaded(const Words& w, const std::string& line);
    bool click(const Words& w, const std::string& line);
    bool pointerAt(const Words& w, const std::string& line);
    bool pointerUp(const Words& w, const std::string& line);
    bool touchAt(const Words& w, const std::string& line);
    bool touchUp(const Words& w, const std::string& line);
    bool key(const Words& w, const std::string& line);
    bool dt(const Words& w, const std::string& line);
    bool raw(const Words& w, const std::string& line);
    bool pad(const Words& w, const std::string& line);
    bool camera(const Words& w, const std::string& line);
    bool slotToCell(const Words& w, const std::string& line);
    bool moveHeld(const Words& w, const std::string& line);
    bool ad(const Words& w, const std::string& line);
    bool untilRoll(const Words& w, const std::string& line);
    bool untilAnswered(const Words& w, const std::string& line);
    bool clock(const Words& w, const std::string& line);
    bool tapCell(const Words& w, const std::string& line);
    bool pref(const Words& w, const std::string& line);
    bool pause(const Words& w, const std::string& line);
    bool stop(const Words& w, const std::string& line);
    bool dump(const Words& w, const std::string& line);
    bool texts(const Words& w, const std::string& line);
    bool screenshot(const Words& w, const std::string& line);

    Host host_;
    std::ostream& out_;
    std::ostream& err_;
    long lineNo_ = 0;
    const Command* running_ = nullptr;
    End end_ = End::Finished;
};
