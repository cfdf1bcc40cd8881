// The "+N" by the score: each pass that clears lines shows its points rising from under the
// top bar towards the score and fading; passes close together stack, newest lowest.
#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/object.h"

class ScorePops : public engine::Behaviour<ScorePops> {
  public:
    static constexpr float kLife = 1.1f;   // seconds one "+N" shows
    static constexpr float kRise = 64.0f;  // canvas units it climbs
    // Where it appears, from the bar's centre: under the bar, right of the score, in the gap
    // between two power-ups.
    static constexpr float kX = 110.0f;
    static constexpr float kStart = -122.0f;
    static constexpr float kGap = 60.0f;  // least distance between stacked ones
    glm::vec4 color{1.0f, 0.86f, 0.32f, 1.0f};
    // A dark pill behind the text: it reads on light backdrops too.
    glm::vec4 chip{0.06f, 0.07f, 0.16f, 0.85f};

    void awake() override;
    void update() override;

    // Shows "+points" now (the pass listener's job; tests may call it).
    void pop(int points);
    // The texts showing, newest first.
    std::vector<std::string> showing() const;

  private:
    void place();
    struct Pop {
        engine::Handle object;
        float age = 0.0f;
    };
    std::vector<Pop> pops_;  // newest first
};
