// What the page (and the browser tests driving it) may ask of the running game: its state, and
// where on the canvas a player would press. Answers are JSON, valid until the next call.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/script_runner.h"
#include "app/state_dump.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "game/scenes/play_driver.h"

namespace {

std::string g_answer;

// Screen pixels as fractions of the screen, so that the page maps them onto the canvas whatever
// its size on the page and the display's pixel ratio.
std::string point(glm::vec2 topLeftPx) {
    const auto& in = engine::input();
    char buf[96];
    std::snprintf(buf, sizeof buf, "{\"x\":%.5f,\"y\":%.5f}",
                  topLeftPx.x / static_cast<float>(in.screenWidth()),
                  topLeftPx.y / static_cast<float>(in.screenHeight()));
    return buf;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* zentrel_state() {
    g_answer = dumpState();
    return g_answer.c_str();
}

// Where a click on the shown object of this name lands, or null.
EMSCRIPTEN_KEEPALIVE const char* zentrel_click_point(const char* name) {
    const auto p = clickPointOf(name ? name : "");
    g_answer = p ? point(*p) : "null";
    return g_answer.c_str();
}

// The screen rectangle of a shown widget of this name, as fractions of the canvas (x and y its
// top-left corner), or null: where the page may put its own buttons without covering it.
EMSCRIPTEN_KEEPALIVE const char* zentrel_rect_of(const char* name) {
    g_answer = "null";
    if (!name || !clickPointOf(name)) return g_answer.c_str();
    engine::GameObject* o = engine::Engine::current().findIncludingInactive(name);
    const auto* w = o ? o->getComponent<engine::Widget>() : nullptr;
    if (!w) return g_answer.c_str();
    const auto& in = engine::input();
    const glm::vec2 half = w->canvasSize() * 0.5f;
    const glm::vec2 a = flipScreenY(engine::ui().canvasToScreen(w->canvasCenter() - half));
    const glm::vec2 b = flipScreenY(engine::ui().canvasToScreen(w->canvasCenter() + half));
    const float sw = static_cast<float>(in.screenWidth()),
                sh = static_cast<float>(in.screenHeight());
    char buf[160];
    std::snprintf(buf, sizeof buf, "{\"x\":%.5f,\"y\":%.5f,\"w\":%.5f,\"h\":%.5f}",
                  std::min(a.x, b.x) / sw, std::min(a.y, b.y) / sh, std::abs(b.x - a.x) / sw,
                  std::abs(b.y - a.y) / sh);
    g_answer = buf;
    return g_answer.c_str();
}

// A legal drop for the offered shapes: turns the camera to face it (as the script command
// "camera" does) and tells where to press on the slot and where to let go: a mouse at "to",
// a finger (whose piece rides above it) at "fingerTo"; null when none.
EMSCRIPTEN_KEEPALIVE const char* zentrel_next_drop() {
    g_answer = "null";
    for (const play::Move& m : play::legalMoves()) {
        play::setCamera(m.pitch, m.yaw);
        const auto from = play::slotPoint(m.slot);
        const auto finger = play::pointerForCell(m.cell);
        const auto to = play::pointerForRoot(m.cell, m.grip, m.face);
        const auto& in = engine::input();
        // A real mouse cannot leave the canvas.
        if (!from || !to || !finger || to->x < 0 || to->y < 0 ||
            to->x >= static_cast<float>(in.screenWidth()) ||
            to->y >= static_cast<float>(in.screenHeight()))
            continue;
        g_answer = "{\"slot\":" + std::to_string(m.slot) + ",\"cell\":" + std::to_string(m.cell) +
                   ",\"from\":" + point(flipScreenY(*from)) + ",\"to\":" + point(flipScreenY(*to)) +
                   ",\"fingerTo\":" + point(flipScreenY(*finger)) + "}";
        break;
    }
    return g_answer.c_str();
}
}
#endif
