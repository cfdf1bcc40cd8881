// The rules controller: clears full lines after every drop, scores them, raises the level,
// counts the score label up, and ends the game when no offered shape fits any face.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/class_wide.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "game/core/board_types.h"

class MatchControl : public engine::Behaviour<MatchControl> {
  public:
    using Grid = std::vector<std::vector<int>>;
    CellArray allCubes = newCellArray(0);
    int neededLineForNextLevel = 8;
    engine::Handle lblScore;  // object with an engine::Label
    float score = 0.0f;
    engine::Template cupAnim;
    std::vector<engine::ClipRef> cupSounds;
    engine::ClipRef lineDestroySound;
    BoolArray allbools = newBoolArray(0);
    int sizeOfTheCube = 0;
    engine::Handle fingerRotate;
    bool resumeAfterLoadGame = false;
    engine::Handle topBar, powerups, button1, button2, button3;
    static inline engine::ClassWide<int> scoreLog{0};
    bool gameover = false;
    engine::Handle gameOverMenu, rateMenu;
    float scoreRubic = 0.0f;

    void update() override;

    // One clearing pass over the board as it stands at the start of the pass.
    void CheckForMatch(int cubeSize, const BoolArray& isFull);
    // Scores one cleared line; may raise the level.
    void LineDestroyed();
    engine::Routine CheckEndTimer(float timer, int cubeSize, BoolArray isFull);
    void CheckEnd(int cubeSize, const BoolArray& cubeBools);
    bool CheckEndForShapes(int cubeSize, const BoolArray& cubeBools,
                           const std::string& shapeToCheck, int colorId);
    static bool HasPattern(const std::vector<std::vector<int>>& array,
                           const std::vector<std::vector<int>>& pattern);

    // The footprints a piece of this pattern can leave on a face (1 = a unit cube), as placement
    // turns it for that face; the shape fits the face when any of them fits. Unset: the pattern
    // itself on every face. Set once at start-up by whoever owns the spawn rotation.
    using FootprintsFn =
        std::function<std::vector<Grid>(int face, const Grid& pattern, int cubeSize)>;
    static inline FootprintsFn footprintsForFace;

    // A score as the label shows it: rounded to a whole number, thousands grouped ("12,345").
    static std::string formatN0(double value);

    float displayedScore() const { return tempScore; }
    float displayedScoreRubic() const { return tempScoreRubic; }
    bool levelingUpNow() const { return levelingUp; }
    int linesTowardsLevel() const { return successCounter; }

  private:
    // Fills the game-over screen; runs every frame once the game is over.
    void GameOverPresentation();
    // Sends one score cup flying towards the top bar.
    void LaunchCup();
    void countUp(float& shown, float& lastCup, float target, float fastSpeedPerSize);
    void showScore(float shown);
    void hidePlayControls();
    void examineLine(int start, int stride, int n, const BoolArray& isFull);
    void clearCell(int k);
    engine::GameObject* cellAt(int k) const;
    // Colour number of the unit cube in cell k; false when the cell holds none.
    bool unitColour(int k, int& colour) const;
    bool faceFits(int face, int cubeSize, const BoolArray& cubeBools);

    // The pass cleared nothing: the flags refreshed right before it still hold, and its end
    // check may skip refreshing them again (the costliest part of a drop).
    bool passLeftBoardAsIs_ = false;
    Grid pattern_;  // scratch grids of the end check, kept to spare allocations
    Grid face_;

    int successCounter = 0;
    float tempScore = 0.0f;
    bool levelingUp = false;
    float temptempScore = 0.0f;
    float levelingTimer = 1.0f;
    bool rateCountOnce = false;
    float tempScoreRubic = 0.0f;
    float temptempScoreRubic = 0.0f;
};
