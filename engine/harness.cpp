/*
 * Drives one engine in-process for tests: input helpers queue an event and then run a frame so
 * that game code gets a turn to respond. The waiting helpers step whole frames against game time,
 * not the wall clock.
 */
#include "engine/harness.h"

#include <cstdio>
#include <cstdlib>

#include "engine/class_wide.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/time.h"

namespace engine {

namespace {
EngineConfig prepared(EngineConfig c) {
    resetAllClassWide();
    clearLog();
    setPrefs(openMemoryStore());
    return c;
}
}  // namespace

// prepared() runs inside the member initialiser, so the class-wide fields, log and store are fresh
// before the engine is constructed.
Harness::Harness(EngineConfig config) : engine(prepared(config)) {}
Harness::~Harness() = default;

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame();
}

void Harness::seconds(double s) {
    // The tiny slack absorbs rounding in the summed frame times, which could otherwise cost an
    // extra frame.
    const double end = time().time + s - 1e-9;
    while (time().time < end) engine.frame();
}

bool Harness::runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const double end = time().time + maxSeconds;
    // Testing before each frame means a condition that already holds costs no frames.
    while (!pred()) {
        if (time().time >= end) return false;
        engine.frame();
    }
    return true;
}

GameObject& Harness::object(const std::string& name) {
    GameObject* o = engine.findIncludingInactive(name);
    if (!o) missing(name);
    return *o;
}

void Harness::missing(const std::string& name) {
    std::fprintf(stderr, "test bench: no object or component for \"%s\"\n", name.c_str());
    std::abort();
}

void Harness::pointerDown(glm::vec2 px) {
    input().mouseMoveTo(px);
    input().mouseButton(0, true);
    frames(1);
}
void Harness::pointerMove(glm::vec2 px) {
    input().mouseMoveTo(px);
    frames(1);
}
void Harness::pointerUp() {
    input().mouseButton(0, false);
    frames(1);
}
void Harness::tap(glm::vec2 px) {
    pointerDown(px);
    pointerUp();
}
void Harness::key(Key k) {
    input().key(k, true);
    frames(1);
    input().key(k, false);
    frames(1);
}

}  // namespace engine
