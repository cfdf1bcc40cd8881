/*
 * Plays a script of text commands against the running game, one line at a time. run reads a line,
 * execute looks up its first word in kCommands, checks the argument count and calls the row's
 * method, which sets engine input or calls into the game and often advances frames through the
 * host. Waiting means running frames until a condition or a limit is met. A method that returns
 * false ends the run, with end_ set beforehand by fail, frames or stop. The helpers at the top
 * find what is on screen and what covers it.
 */
#include "app/script_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "app/state_dump.h"
#include "app/text_report.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/video_ads.h"
#include "game/board/main_cube_create.h"
#include "game/core/daily_puzzle.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/roll/dice_roll_control.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_driver.h"

namespace {

// Blanks of any length part words and no word is empty, so a blank line gives an empty list, and
// w[0][0] is valid for any other.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// What follows the first `words` words of a line and the blanks after them, as it is: the one
// argument that may hold spaces. Words part where split() parts them.
std::string restAfter(const std::string& line, int words) {
    constexpr const char* kSpace = " \t\n\v\f\r";
    size_t at = 0;
    // For "pref k string a  b" and 3 words, at stops at 13, just after "string"; the step over
    // blanks below moves it to 14, and the result is "a  b" with both inner spaces. A line that
    // ends early gives an empty string.
    for (int i = 0; i < words && at != std::string::npos; ++i) {
        at = line.find_first_not_of(kSpace, at);
        if (at != std::string::npos) at = line.find_first_of(kSpace, at);
    }
    if (at == std::string::npos) return {};
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// Takes a sign but no trailing text: "-5" is -5, while "", "5x" and a number too big for long give
// false. Ranges are left to the callers.
bool toLong(const std::string& s, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && end != s.c_str() && *end == '\0';
}

// strtod reads "inf" and "nan" as numbers, so isfinite must turn them down; a NaN would slip
// through callers' tests such as s < 0 || s > 10, which are false for it.
bool toDouble(const std::string& s, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end != s.c_str() && *end == '\0' && std::isfinite(out);
}

// A UI object the player can see: active, and not scaled away by a closed screen.
engine::GameObject* shownObject(const std::string& name) {
    engine::Engine& e = engine::Engine::current();
    for (engine::GameObject* root : e.roots()) {
        std::vector<engine::GameObject*> stack{root};
        while (!stack.empty()) {
            engine::GameObject* o = stack.back();
            stack.pop_back();
            // An inactive object hides all that hangs below it, so its children are not even
            // stacked. One that is active but fails the shownOnScreen test below still has its
            // children searched.
            if (!o->activeInHierarchy()) continue;
            if (o->name == name && engine::shownOnScreen(*o)) return o;
            for (auto* c : o->children()) stack.push_back(c);
        }
    }
    return nullptr;
}

// Scripts wait at most a day of game time in one command.
constexpr double kMaxSeconds = 86400;

// The frames a wait of `seconds` may take whatever the frame time: a replay's own `dt` may be
// tiny or 0, and the wait must still end. At the command line's shortest frame time (1 ms)
// the game's clock ends it first.
long framesFor(double seconds) {
    // The cast drops a fraction and 2 spare frames cover it: 1 second gives 1002, 0 gives 2. At a
    // frame time of 1/60 the clock ends a one-second wait after about 60 frames, far below the
    // cap; at 0 the cap alone ends it.
    return static_cast<long>(seconds / 0.001) + 2;
}

bool isScreenName(const std::string& n) {
    // Judged by letters alone: "SHOP_2" passes, "Shop" does not. The empty name is ruled out apart
    // because none_of is true for an empty range.
    return !n.empty() &&
           std::none_of(n.begin(), n.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool within(const engine::GameObject* o, const engine::GameObject& ancestor) {
    for (; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

// The object drawn on top at a screen point when that is not `target` or a part of it: the
// topmost shown widget that takes the pointer, ties going to the later one as in a hit test.
const engine::GameObject* coveringObject(const engine::GameObject& target, glm::vec2 px) {
    const glm::vec2 q = engine::ui().screenToCanvas(px);
    const engine::Widget* top = nullptr;
    for (engine::GameObject* root : engine::Engine::current().roots())
        for (engine::Widget* w : root->getComponentsInChildren<engine::Widget>())
            if (w->raycastTarget && w->isActiveAndEnabled() && w->effectiveAlpha() > 0.001f &&
                w->contains(q) && (!top || w->depth >= top->depth))
                top = w;
    // No widget under the point means no cover, and neither does the target itself or a child of
    // it, such as a label on a button.
    if (!top || within(&top->gameObject(), target)) return nullptr;
    return &top->gameObject();
}

// What covers the target, by the name a player would give it: the screen or dialog it belongs
// to (one the target is not part of), else the object itself.
std::string coverName(const engine::GameObject& cover, const engine::GameObject& target) {
    // Climbs from the cover and stops at the nearest fit: for a cover in CANVAS/SHOP and a target
    // in CANVAS/MENU it gives SHOP. CANVAS holds both, so naming it would tell nothing.
    for (const engine::GameObject* o = &cover; o; o = o->parent())
        if (isScreenName(o->name) && !within(&target, *o)) return o->name;
    return cover.name;
}

// The point is the transform's position, in the bottom-up pixels that mouseMoveTo takes.
glm::vec2 centreOnScreen(engine::GameObject& o) {
    const glm::vec3 p = o.transform().position();
    return engine::ui().canvasToScreen({p.x, p.y});
}

}  // namespace

// Makes the same two tests as click, so a point comes back only where click would press. It is
// flipped to count y from the top, the form pointer-down takes; nothing is pressed and no frame
// runs.
std::optional<glm::vec2> clickPointOf(const std::string& name) {
    engine::GameObject* o = shownObject(name);
    if (!o) return std::nullopt;
    const glm::vec2 p = centreOnScreen(*o);
    if (coveringObject(*o, p)) return std::nullopt;
    return flipScreenY(p);
}

// Its own inverse, so it serves both directions: with a height of 1920, y 120 becomes 1800 and
// 1800 becomes 120.
glm::vec2 flipScreenY(glm::vec2 p) {
    return {p.x, static_cast<float>(engine::input().screenHeight()) - p.y};
}

ScriptRunner::ScriptRunner(Host host, std::ostream& out, std::ostream& err)
    : host_(std::move(host)), out_(out), err_(err) {}

ScriptRunner::End ScriptRunner::run(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the script as an
        // editor shows it.
        ++lineNo_;
        // Lines ending in CR LF keep the CR after getline. split would drop it as a blank, but
        // restAfter would carry it into a pref string.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!execute(line)) return end_;
    }
    return End::Finished;
}

bool ScriptRunner::fail(const std::string& message) {
    err_ << "script line " << lineNo_ << ": " << message << std::endl;
    end_ = End::Error;
    return false;
}

// A count of 0 runs nothing and succeeds. When the host's frame returns false, end_ is set here,
// so callers need only pass the false on.
bool ScriptRunner::frames(long n) {
    for (long i = 0; i < n; ++i)
        if (!host_.frame()) {
            end_ = End::Closed;
            return false;
        }
    return true;
}

// State 1 presses, 2 releases and any other value only moves. The input is set before the frame so
// that this very frame can see it.
bool ScriptRunner::pointerFrame(glm::vec2 topLeftPx, int state) {
    auto& in = engine::input();
    in.mouseMoveTo(flipScreenY(topLeftPx));
    if (state == 1) in.mouseButton(0, true);
    if (state == 2) in.mouseButton(0, false);
    return frames(1);
}

namespace {
// As a row's upper limit this lets a string value in pref hold as many words as it likes.
constexpr size_t kAny = SIZE_MAX;
}  // namespace

// Each command is one row; a line's first word picks it.
const ScriptRunner::Command ScriptRunner::kCommands[] = {
    {"start", 1, 1, "start needs \"normal\" or \"colour\"", &ScriptRunner::start},
    {"daily", 0, 1, "daily takes at most a day YYYY-MM-DD", &ScriptRunner::daily},
    {"frames", 1, 1, "frames needs a count from 0 to 10000000", &ScriptRunner::runFrames},
    {"wait", 1, 1, "wait needs seconds from 0 to 86400", &ScriptRunner::wait},
    {"until-scene", 1, 2, "until-scene needs a scene name and maybe seconds",
     &ScriptRunner::untilLoaded},
    {"until-built", 0, 1, "until-built takes at most seconds", &ScriptRunner::untilLoaded},
    {"click", 1, 1, "click needs the name of a shown object", &ScriptRunner::click},
    {"press", 1, 1, "press needs the name of a shown object", &ScriptRunner::click},
    {"pointer-down", 2, 2, "pointer-down needs X Y in window pixels", &ScriptRunner::pointerAt},
    {"pointer-move", 2, 2, "pointer-move needs X Y in window pixels", &ScriptRunner::pointerAt},
    {"pointer-up", 0, 0, "pointer-up takes nothing", &ScriptRunner::pointerUp},
    {"touch-down", 3, 3, "touch-down needs a finger id 0..9 and X Y in window pixels",
     &ScriptRunner::touchAt},
    {"touch-move", 3, 3, "touch-move needs a finger id 0..9 and X Y in window pixels",
     &ScriptRunner::touchAt},
    {"touch-up", 1, 1, "touch-up needs a finger id 0..9", &ScriptRunner::touchUp},
    {"key", 1, 1, "key needs a key name", &ScriptRunner::key},
    {"dt", 1, 1, "dt needs a frame time in seconds from 0 to 10", &ScriptRunner::dt},
    {"raw", 1, 4,
     "raw needs screen W H, mouse X Y, button B 0|1, wheel N, touch-down|touch-move ID X Y, "
     "touch-up ID 0|1, key CODE 0|1, axis NAME V or accel X Y Z",
     &ScriptRunner::raw},
    {"pad", 1, 1, "pad needs a button: a b x y l1 r1 select start rstick up down left right",
     &ScriptRunner::pad},
    {"camera", 2, 2, "camera needs PITCH YAW in degrees", &ScriptRunner::camera},
    {"drag-slot", 2, 2, "drag-slot needs a slot 1..3 and a cell index", &ScriptRunner::slotToCell},
    {"hold-slot", 2, 2, "hold-slot needs a slot 1..3 and a cell index", &ScriptRunner::slotToCell},
    {"move-held", 1, 1, "move-held needs a cell index", &ScriptRunner::moveHeld},
    {"ad", 1, 2, "ad needs finished|skipped|failed|none|simulated, and may end in twice",
     &ScriptRunner::ad},
    {"until-roll", 1, 2, "until-roll needs settled or awarded, and maybe seconds",
     &ScriptRunner::untilRoll},
    {"clock", 2, 2, "clock needs set SECONDS-SINCE-EPOCH or advance SECONDS (within ten years)",
     &ScriptRunner::clock},
    {"until-answered", 0, 1, "until-answered takes at most real seconds",
     &ScriptRunner::untilAnswered},
    {"tap-cell", 1, 1, "tap-cell needs a cell index", &ScriptRunner::tapCell},
    // An empty string is a value the store may hold (and a recording writes so).
    {"pref", 2, kAny, "pref needs KEY int|float|string VALUE", &ScriptRunner::pref},
    {"pause", 0, 0, "pause takes nothing", &ScriptRunner::pause},
    {"resume", 0, 0, "resume takes nothing", &ScriptRunner::pause},
    {"quit", 0, 0, "quit takes nothing", &ScriptRunner::stop},
    {"kill", 0, 0, "kill takes nothing", &ScriptRunner::stop},
    {"dump", 0, 0, "dump takes nothing", &ScriptRunner::dump},
    {"texts", 0, 0, "texts takes nothing", &ScriptRunner::texts},
    {"screenshot", 1, 1, "screenshot needs a file name", &ScriptRunner::screenshot},
};

bool ScriptRunner::execute(const std::string& line) {
    const Words w = split(line);
    if (w.empty() || w[0][0] == '#') return true;
    for (const Command& c : kCommands) {
        if (w[0] != c.name) continue;
        running_ = &c;
        if (w.size() - 1 < c.least || w.size() - 1 > c.most) return failUsage();
        // Several rows may share one method, which tells them apart by w[0]. The raw line goes
        // along for pref, whose value may hold spaces.
        return (this->*c.action)(w, line);
    }
    return fail("unknown command \"" + w[0] + "\"");
}

bool ScriptRunner::failUsage() {
    return fail(running_->usage);
}

// Reports its own failure, so callers only return. Cells run from 0 to n * n * n - 1: with a size
// of 3, 26 is the last and 27 is refused. Only the upper end is tested here; callers turn negative
// cells away first.
std::optional<glm::vec2> ScriptRunner::boardCell(const std::string& cmd, long cell) {
    const auto n = static_cast<long>(game::session().size());
    if (!MainCubeCreate::gameStarted || cell >= n * n * n) {
        fail(cmd + ": no board cell " + std::to_string(cell));
        return std::nullopt;
    }
    const auto p = play::pointerForCell(static_cast<int>(cell));
    if (!p) fail(cmd + ": cell " + std::to_string(cell) + " cannot be reached from this camera");
    return p;
}

bool ScriptRunner::start(const Words& w, const std::string&) {
    if (w[1] != "normal" && w[1] != "colour") return failUsage();
    const std::string scene = engine::Engine::current().activeSceneName();
    if (scene != names::kScene1)
        return fail("start needs the scene \"Scene1\" (now \"" + scene +
                    "\"); try until-scene Scene1");
    startPlay(w[1] == "colour");
    return frames(1);
}

// The day's puzzle as the menu's DAILY starts it; a day given plays that day's.
bool ScriptRunner::daily(const Words& w, const std::string&) {
    std::optional<model::Day> day;
    if (w.size() > 1 && !(day = model::parseDay(w[1]))) return failUsage();
    const std::string scene = engine::Engine::current().activeSceneName();
    if (scene != names::kScene1)
        return fail("daily needs the scene \"Scene1\" (now \"" + scene +
                    "\"); try until-scene Scene1");
    game::prepareDaily(day);
    startPlay(false);
    return frames(1);
}

bool ScriptRunner::runFrames(const Words& w, const std::string&) {
    long n = 0;
    if (!toLong(w[1], n) || n < 0 || n > 10000000) return failUsage();
    return frames(n);
}

bool ScriptRunner::wait(const Words& w, const std::string&) {
    double s = 0;
    if (!toDouble(w[1], s) || s < 0 || s > kMaxSeconds) return failUsage();
    // The tiny slack absorbs rounding: 0.1 added ten times in doubles gives 0.9999999999999999,
    // and a bare comparison with 1 would ask for one frame more.
    const double end = engine::time().time + s - 1e-9;
    // Reaching the frame cap is no error here: the wait just ends, so a replay with a frame time
    // of 0 goes on to its next line.
    for (long left = framesFor(s); engine::time().time < end && left > 0; --left)
        if (!frames(1)) return false;
    return true;
}

// until-scene NAME [SECONDS], until-built [SECONDS]
bool ScriptRunner::untilLoaded(const Words& w, const std::string&) {
    const std::string& cmd = w[0];
    const bool scene = cmd == "until-scene";
    double limit = scene ? 10 : 20;
    const size_t secondsAt = scene ? 2 : 1;
    if (w.size() > secondsAt &&
        (!toDouble(w[secondsAt], limit) || limit < 0 || limit > kMaxSeconds))
        return fail(cmd + ": bad number of seconds \"" + w[secondsAt] + "\" (from 0 to 86400)");
    engine::Engine& e = engine::Engine::current();
    const double end = engine::time().time + limit;
    long left = framesFor(limit);
    // Checked before the first frame, so a condition already met costs none, and a limit of 0 only
    // asks whether it holds now.
    auto done = [&] {
        if (scene) return e.activeSceneName() == w[1];
        // The flag alone may still be up from the game before a reload.
        engine::GameObject* s = e.find(names::kScript);
        auto* b = s ? s->getComponent<MainCubeCreate>() : nullptr;
        return MainCubeCreate::gameStarted && b && b->started() && !b->busy();
    };
    while (!done()) {
        if (engine::time().time >= end || left-- <= 0)
            return fail(scene ? "scene \"" + w[1] + "\" not loaded within " + w.back() + " s"
                              : "the board was not built in time");
        if (!frames(1)) return false;
    }
    return true;
}

// click NAME, press NAME (the button stays down)
bool ScriptRunner::click(const Words& w, const std::string&) {
    engine::GameObject* o = shownObject(w[1]);
    if (!o) return fail("no shown object named \"" + w[1] + "\"");
    const glm::vec2 p = centreOnScreen(*o);
    // The pointer would land on whatever is drawn on top there, not on the object.
    if (const engine::GameObject* top = coveringObject(*o, p))
        return fail("covered by " + coverName(*top, *o));
    auto& in = engine::input();
    // p already counts y from the bottom, unlike the pixels of pointer-down, so it is not flipped.
    in.mouseMoveTo(p);
    // One frame runs with the button down and one with it up: setting both before a single frame
    // would leave the game no frame in which the button is held.
    in.mouseButton(0, true);
    if (!frames(1)) return false;
    // press ends with the button still down; a later pointer-up lets it go.
    if (w[0] == "press") return true;
    in.mouseButton(0, false);
    return frames(1);
}

// pointer-down X Y, pointer-move X Y
bool ScriptRunner::pointerAt(const Words& w, const std::string&) {
    double x = 0, y = 0;
    if (!toDouble(w[1], x) || !toDouble(w[2], y)) return failUsage();
    return pointerFrame({float(x), float(y)}, w[0] == "pointer-down" ? 1 : 0);
}

bool ScriptRunner::pointerUp(const Words&, const std::string&) {
    engine::input().mouseButton(0, false);
    return frames(1);
}

// touch-down ID X Y, touch-move ID X Y
bool ScriptRunner::touchAt(const Words& w, const std::string&) {
    long id = 0;
    double x = 0, y = 0;
    if (!toLong(w[1], id) || id < 0 || id > 9 || !toDouble(w[2], x) || !toDouble(w[3], y))
        return failUsage();
    const glm::vec2 p = flipScreenY({float(x), float(y)});
    if (w[0] == "touch-down")
        engine::input().touchDown(static_cast<int>(id), p);
    else
        engine::input().touchMove(static_cast<int>(id), p);
    return frames(1);
}

bool ScriptRunner::touchUp(const Words& w, const std::string&) {
    long id = 0;
    if (!toLong(w[1], id) || id < 0 || id > 9) return failUsage();
    engine::input().touchUp(static_cast<int>(id));
    return frames(1);
}

bool ScriptRunner::key(const Words& w, const std::string&) {
    const engine::Key k = engine::keyFromName(w[1]);
    if (k == engine::Key::None) return fail("unknown key \"" + w[1] + "\"");
    engine::input().key(k, true);
    if (!frames(1)) return false;
    engine::input().key(k, false);
    return frames(1);
}

bool ScriptRunner::dt(const Words& w, const std::string&) {
    double s = 0;
    if (!toDouble(w[1], s) || s < 0 || s > 10) return failUsage();
    // The host may leave this callable empty, so it is tested before the call. 0 is a legal frame
    // time here, which is why framesFor caps waits by a count as well.
    if (!host_.frameTime) return fail("dt needs --replay");
    host_.frameTime(s);
    return true;
}

// Device events as a recording wrote them: fed in, no frame run.
bool ScriptRunner::raw(const Words& w, const std::string&) {
    // Nothing here is flipped or followed by a frame: positions are already in the engine's
    // bottom-up pixels, and events from several raw lines are all in place when a later command
    // runs a frame.
    auto& in = engine::input();
    auto argc = [&](size_t n) { return w.size() - 1 == n; };
    auto num = [&](size_t i, double& v) { return i < w.size() && toDouble(w[i], v); };
    auto whole = [&](size_t i, long& v) { return i < w.size() && toLong(w[i], v); };
    const std::string& what = w[1];
    double x = 0, y = 0, z = 0;
    long id = 0, flag = 0;
    // id and flag are spare holders, here width and height. Both the parsing and the range belong
    // to the condition, so "raw screen 0 600" falls through the whole chain to the usage error.
    if (what == "screen" && argc(3) && whole(2, id) && whole(3, flag) && id > 0 && flag > 0 &&
        id <= 16384 && flag <= 16384) {
        in.setScreenSize(static_cast<int>(id), static_cast<int>(flag));
    } else if (what == "mouse" && argc(3) && num(2, x) && num(3, y)) {
        in.mouseMoveTo({float(x), float(y)});
    } else if (what == "button" && argc(3) && whole(2, id) && whole(3, flag)) {
        in.mouseButton(static_cast<int>(id), flag != 0);
    } else if (what == "wheel" && argc(2) && num(2, x)) {
        in.mouseWheel(float(x));
    } else if ((what == "touch-down" || what == "touch-move") && argc(4) && whole(2, id) &&
               num(3, x) && num(4, y) && id >= 0 && id < 64) {
        if (what == "touch-down")
            in.touchDown(static_cast<int>(id), {float(x), float(y)});
        else
            in.touchMove(static_cast<int>(id), {float(x), float(y)});
    } else if (what == "touch-up" && argc(3) && whole(2, id) && whole(3, flag)) {
        in.touchUp(static_cast<int>(id), flag != 0);
    } else if (what == "key" && argc(3) && whole(2, id) && whole(3, flag) && id > 0 && id < 1024) {
        // The number is an engine::Key value as it is, not a name as in key; the bounds in the
        // test keep the cast within 1 to 1023.
        in.key(static_cast<engine::Key>(id), flag != 0);
    } else if (what == "axis" && argc(3) && num(3, x)) {
        in.setAxis(w[2], float(x));
    } else if (what == "accel" && argc(4) && num(2, x) && num(3, y) && num(4, z)) {
        in.setAcceleration({float(x), float(y), float(z)});
    } else {
        return failUsage();
    }
    return true;
}

// A gamepad press of one frame, as `key` does for a key.
bool ScriptRunner::pad(const Words& w, const std::string&) {
    static const struct {
        const char* name;
        int button;  // -1: a direction of the cross
        const char* axis;
        float value;
    } pads[] = {
        {"y", 0, nullptr, 0},           {"b", 1, nullptr, 0},
        {"a", 2, nullptr, 0},           {"x", 3, nullptr, 0},
        {"l1", 4, nullptr, 0},          {"r1", 5, nullptr, 0},
        {"select", 8, nullptr, 0},      {"start", 9, nullptr, 0},
        {"rstick", 11, nullptr, 0},
        {"up", -1, "Joystick_Y", 1},    {"down", -1, "Joystick_Y", -1},
        {"left", -1, "Joystick_X", -1}, {"right", -1, "Joystick_X", 1},
    };
    auto& in = engine::input();
    for (const auto& p : pads) {
        if (w[1] != p.name) continue;
        if (p.axis) {
            in.setAxis(p.axis, p.value);
            if (!frames(1)) return false;
            in.setAxis(p.axis, 0.0f);
            return frames(1);
        }
        in.key(engine::joystickButton(p.button), true);
        if (!frames(1)) return false;
        in.key(engine::joystickButton(p.button), false);
        return frames(1);
    }
    return fail("unknown pad button \"" + w[1] +
                "\" (a b x y l1 r1 select start rstick up down left right)");
}

bool ScriptRunner::camera(const Words& w, const std::string&) {
    double pitch = 0, yaw = 0;
    if (!toDouble(w[1], pitch) || !toDouble(w[2], yaw)) return failUsage();
    play::setCamera(static_cast<float>(pitch), static_cast<float>(yaw));
    return frames(1);
}

// drag-slot SLOT CELL, hold-slot SLOT CELL
bool ScriptRunner::slotToCell(const Words& w, const std::string&) {
    long slot = 0, cell = 0;
    if (!toLong(w[1], slot) || slot < 1 || slot > 3 || !toLong(w[2], cell) || cell < 0)
        return failUsage();
    // The point itself is not used: the call makes sure the cell exists and can be reached, and
    // prints the error if not, before the pointer touches anything.
    if (!boardCell(w[0], cell)) return false;
    if (!play::slotPoint(static_cast<int>(slot)))
        return fail(w[0] + ": slot " + std::to_string(slot) + " is not on screen");
    bool open = true;
    // The play helpers are handed this to run their frames. Once frames fails, open stays false
    // and later calls run nothing, so a closed game gets no further frames while the helper
    // finishes.
    const auto step = [&] { open = open && frames(1); };
    if (w[0] == "drag-slot")
        play::dragSlot(step, static_cast<int>(slot), static_cast<int>(cell));
    else
        play::holdSlot(step, static_cast<int>(slot), static_cast<int>(cell));
    return open;
}

bool ScriptRunner::moveHeld(const Words& w, const std::string&) {
    long cell = 0;
    if (!toLong(w[1], cell) || cell < 0) return failUsage();
    if (!boardCell(w[0], cell)) return false;
    bool open = true;
    play::moveHeld([&] { open = open && frames(1); }, static_cast<int>(cell));
    return open;
}

// The next video's result; "none": no video is ready. "twice": the service reports the result
// again, as a faulty one might. "simulated": the desktop's video instead.
bool ScriptRunner::ad(const Words& w, const std::string&) {
    if (w.size() == 3 && w[2] != "twice") return failUsage();
    engine::Engine& e = engine::Engine::current();
    if (w[1] == "simulated") {
        e.setVideoAds(std::make_unique<engine::SimulatedVideoAds>());
        return true;
    }
    // A scripted service already in place is kept and only told its next result; another kind is
    // replaced by a scripted one. The engine takes the unique_ptr, so the pointer is fetched back
    // from it afterwards.
    auto* scripted = dynamic_cast<engine::ScriptedVideoAds*>(&e.videoAds());
    if (!scripted) {
        e.setVideoAds(std::make_unique<engine::ScriptedVideoAds>());
        scripted = static_cast<engine::ScriptedVideoAds*>(&e.videoAds());
    }
    std::optional<engine::VideoResult> r;
    if (w[1] == "finished")
        r = engine::VideoResult::Finished;
    else if (w[1] == "skipped")
        r = engine::VideoResult::Skipped;
    else if (w[1] == "failed")
        r = engine::VideoResult::Failed;
    else if (w[1] != "none")
        return fail("ad: unknown result \"" + w[1] + "\"");
    scripted->setNext(r, w.size() == 3);
    return true;
}

// The die in play has come to rest (settled) or its prize shows (awarded).
bool ScriptRunner::untilRoll(const Words& w, const std::string&) {
    if (w[1] != "settled" && w[1] != "awarded") return failUsage();
    double limit = 15;
    if (w.size() > 2 && (!toDouble(w[2], limit) || limit < 0 || limit > kMaxSeconds))
        return fail("until-roll: bad number of seconds \"" + w[2] + "\" (from 0 to 86400)");
    const bool awarded = w[1] == "awarded";
    // Looked up anew on each pass, because a frame may close the scene and a kept pointer would
    // dangle.
    auto roll = []() -> DiceRollControl* {
        engine::GameObject* s = engine::Engine::current().find(names::kScript);
        return s ? s->getComponent<DiceRollControl>() : nullptr;
    };
    if (!roll()) return fail("until-roll needs the scene \"RollScene\"");
    const double end = engine::time().time + limit;
    // The header has no end test: the state is judged before the limits, so a die already at rest
    // passes even with a limit of 0.
    for (long left = framesFor(limit);; --left) {
        DiceRollControl* r = roll();
        if (!r) return fail("the roll's scene closed while waiting");
        const bool showing = r->state() == DiceRollControl::State::Showing;
        // Showing satisfies settled as well as awarded: by then the die is no longer Falling, and
        // a wait for settled would otherwise miss it.
        if (showing || (!awarded && r->state() == DiceRollControl::State::Falling &&
                        r->die(r->current()).judge.settled()))
            return true;
        // While the die spins it needs a tap to fall, and the script cannot tap during this
        // command, so it fails at once instead of using up the limit.
        if (r->state() == DiceRollControl::State::Spinning)
            return fail("until-roll: no die is falling (tap to drop one)");
        if (engine::time().time >= end || left <= 0)
            return fail("the die was not " + w[1] + " within " + std::to_string(limit) + " s");
        if (!frames(1)) return false;
    }
}

// Web requests are answered in real time, not game time: frames run until none waits.
bool ScriptRunner::untilAnswered(const Words& w, const std::string&) {
    double limit = 10;
    if (w.size() > 1 && (!toDouble(w[1], limit) || limit < 0 || limit > 600))
        return fail("until-answered: bad number of seconds \"" + w[1] + "\" (from 0 to 600)");
    // steady_clock never steps back, so neither the clock command nor a change of the system's
    // time moves this limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (;;) {
        if (engine::Engine::current().http().waiting() == 0) return true;
        if (std::chrono::steady_clock::now() >= end)
            return fail("a web request was not answered within " + std::to_string(limit) + " s");
        // Gives the answer real time to arrive: without the pause, frames that wait for no display
        // would spin and rush game time forward. At 2 ms or more each, ten seconds hold at most
        // about 5000 frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!frames(1)) return false;
    }
}

// "set": the device's calendar is changed; "advance": that much time passes (back in time
// only the calendar can go). Either way the calendar stays within the years the game believes.
bool ScriptRunner::clock(const Words& w, const std::string&) {
    long v = 0;
    constexpr long kTenYears = 10L * 366 * 86400;
    if ((w[1] != "set" && w[1] != "advance") || !toLong(w[2], v) ||
        (w[1] == "advance" && std::labs(v) > kTenYears))
        return failUsage();
    engine::Engine& e = engine::Engine::current();
    auto* scripted = dynamic_cast<engine::ScriptedClock*>(&e.clock());
    // The calendar the command would lead to is worked out before anything is changed, so a
    // refused line leaves the clock in place. saturatingAdd stops at the type's limits instead of
    // overflowing, and the check below then refuses the result.
    const int64_t to = w[1] == "set" ? v : engine::saturatingAdd(e.clock().calendar(), v);
    if (!engine::believableTime(to))
        return fail("clock: the calendar would be at " + std::to_string(to) +
                    ", outside the years 2000 to 2200 (" + std::to_string(engine::kEarliestTime) +
                    " to " + std::to_string(engine::kLatestTime) + ")");
    if (!scripted) {
        e.setClock(std::make_unique<engine::ScriptedClock>());
        scripted = static_cast<engine::ScriptedClock*>(&e.clock());
    }
    if (w[1] == "set")
        scripted->set(v);
    else
        scripted->advance(v);
    return true;
}

bool ScriptRunner::tapCell(const Words& w, const std::string&) {
    long cell = 0;
    if (!toLong(w[1], cell) || cell < 0) return failUsage();
    const auto p = boardCell(w[0], cell);
    if (!p) return false;
    // Where a finger on the cell's face in view would land, not where a dragged piece sits.
    auto& in = engine::input();
    // y grows upward here, so adding 80 goes higher on the screen: a point at y 500 is tapped at
    // 580.
    in.mouseMoveTo(*p + glm::vec2(0, 80));
    in.mouseButton(0, true);
    if (!frames(1)) return false;
    in.mouseButton(0, false);
    return frames(1);
}

// pref KEY int|float|string VALUE
bool ScriptRunner::pref(const Words& w, const std::string& line) {
    // execute lets three words through for the sake of "pref KEY string" alone, which stores an
    // empty string; int and float need a value.
    if (w.size() == 3 && w[2] != "string") return failUsage();
    engine::StoreValue value;
    if (w[2] == "int") {
        long v = 0;
        if (w.size() != 4 || !toLong(w[3], v) || v < INT32_MIN || v > INT32_MAX)
            return fail("pref int needs a whole number");
        value = static_cast<int>(v);
    } else if (w[2] == "float") {
        double v = 0;
        if (w.size() != 4 || !toDouble(w[3], v)) return fail("pref float needs a number");
        value = static_cast<float>(v);
    } else if (w[2] == "string") {
        // The value is the rest of the line after the type word, inner spaces and all.
        value = restAfter(line, 3);
    } else {
        return fail("pref type must be int, float or string");
    }
    game::writeStoredKey(w[1], value);
    return true;
}

// pause, resume
bool ScriptRunner::pause(const Words& w, const std::string&) {
    engine::Engine::current().pauseApp(w[0] == "pause");
    return true;
}

// quit, kill
bool ScriptRunner::stop(const Words& w, const std::string&) {
    // Returning false stops run without an error message; end_ tells the caller which of the two
    // endings the script asked for.
    end_ = w[0] == "quit" ? End::Quit : End::Kill;
    return false;
}

bool ScriptRunner::dump(const Words&, const std::string&) {
    out_ << dumpState() << std::endl;  // endl flushes: a driving program reads it at once
    return true;
}

bool ScriptRunner::texts(const Words&, const std::string&) {
    out_ << textReport() << std::endl;
    return true;
}

bool ScriptRunner::screenshot(const Words& w, const std::string&) {
    // A host without this callable and one whose attempt fails give the same error; the first test
    // also keeps an empty callable from being called.
    if (!host_.screenshot || !host_.screenshot(w[1]))
        return fail(
            "screenshot needs the window (or SDL_VIDEODRIVER=offscreen) and a writable file");
    return true;
}
