// A headless test bench: one engine with a fixed frame time, a memory store, and helpers that run
// frames and drive input the way a player's devices would.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/input.h"

namespace engine {

class Harness {
  public:
    // Resets every class-wide field first, so each test starts as a fresh process would.
    // Tests drive the developer keys unless they ask for a player's build.
    explicit Harness(EngineConfig config = withDeveloperKeys());
    static EngineConfig withDeveloperKeys() {
        EngineConfig c;
        c.developerKeys = true;
        return c;
    }
    ~Harness();

    Engine engine;

    void frames(int n = 1);
    // Runs frames until `seconds` of game time have passed.
    void seconds(double s);
    // Runs frames until pred() holds; false if it did not within maxSeconds of game time.
    bool runUntil(const std::function<bool()>& pred, double maxSeconds);

    // The object with this name (active or not); fails the test's assertion if missing.
    GameObject& object(const std::string& name);
    template <class T>
    T& component(const std::string& name) {
        T* c = object(name).getComponent<T>();
        if (!c) missing(name);
        return *c;
    }

    // Pointer helpers in window pixels, origin bottom-left. Each runs one frame.
    void pointerDown(glm::vec2 px);
    void pointerMove(glm::vec2 px);
    void pointerUp();
    void tap(glm::vec2 px);  // down for one frame, then up
    void key(Key k);         // press for one frame, release for one frame

  private:
    [[noreturn]] static void missing(const std::string& name);
};

}  // namespace engine
