// Runs a script of commands against the real game, one line at a time.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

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
    bool execute(const std::string& line);  // false: stop (error or end requested)
    bool fail(const std::string& message);
    bool frames(long n);
    bool pointerFrame(glm::vec2 topLeftPx, int state);  // 0 move, 1 down, 2 up

    Host host_;
    std::ostream& out_;
    std::ostream& err_;
    long lineNo_ = 0;
    End end_ = End::Finished;
};
