// The rules controller: runs the model's clearing pass after every drop and shows it (vanishing
// copies, sounds, the level-up pause, the score label counting up), runs the end check 0.3 s
// later on the board as it then stands, and fills the game-over screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/class_wide.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "game/core/game_state.h"
#include "game/model/shapes.h"

class MatchControl : public engine::Behaviour<MatchControl> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    using Grid = shapes::Grid;
    int neededLineForNextLevel() const;
    engine::Handle lblScore;  // object with an engine::Label
    engine::Template cupAnim;
    std::vector<engine::ClipRef> cupSounds;
    // A pass's cue by the lines it cleared: one, two, three or more.
    std::array<engine::ClipRef, 3> clearSounds;
    engine::Handle fingerRotate;
    bool resumeAfterLoadGame = false;
    engine::Handle topBar, powerups, button1, button2, button3;
    engine::Handle gameOverMenu, rateMenu;
    // The top bar's numbers: the best of the mode (by the trophy) and the lines still needed
    // for the next growth (by the star).
    engine::Handle lblBestTop, lblLinesTop;

    // The session's scores and state, as the screens and the dump read them.
    float score() const;
    float scoreRubic() const;
    bool gameover() const;

    void start() override;
    void update() override;

    // One clearing pass over the board as it stands, shown; schedules the end check.
    void CheckForMatch();
    engine::Routine CheckEndTimer(float timer);
    // Tests the offered shapes on the board as it stands now and acts on the outcome.
    void CheckEnd();

    // A score as the label shows it: rounded to a whole number, thousands grouped ("12,345").
    static std::string formatN0(double value);

    float displayedScore() const { return tempScore; }
    float displayedScoreRubic() const { return tempScoreRubic; }
    bool levelingUpNow() const { return levelingUp; }
    int linesTowardsLevel() const;

  private:
    // Fills the game-over screen; runs every frame once the game is over.
    void GameOverPresentation();
    // Sends one score cup flying towards the top bar.
    void LaunchCup();
    void countUp(float& shown, float& lastCup, float target, float fastSpeedPerSize);
    void showScore(float shown);
    void hidePlayControls();
    void endGame(bool byKey);
    void showClearedCell(int k, bool again, bool calm);
    void showTopBarNumbers();

    float tempScore = 0.0f;
    bool levelingUp = false;
    float temptempScore = 0.0f;
    float levelingTimer = 1.0f;
    bool rateCountOnce = false;
    float tempScoreRubic = 0.0f;
    float temptempScoreRubic = 0.0f;
    float bestAtStart_ = 0.0f;
    int linesShown_ = -1;
    uint64_t linesLanguage_ = 0;  // the language the count was written in
};
