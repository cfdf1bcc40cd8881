// Power-ups: the hammer destroys one unit cube, the change deals new shapes to all three slots,
// the double scores the next 10 cleared lines twice. Buttons only raise requests; this
// controller serves them, spends the stored counts, and offers a video when a count is spent.
#pragma once

#include <array>
#include <string>

#include "engine/object.h"
#include "game/core/game_state.h"
#include "game/model/profile.h"
#include "game/rewards/powerup_kinds.h"

class Powerups : public engine::Behaviour<Powerups> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    // Class-wide: the requests and what scoring reads, kept in the session.
    static int& scoreDoubler() { return game::session().powerups.scoreDoubler; }
    static int& doublePointCounter() { return game::session().powerups.doublePointCounter; }
    static bool& useChange() { return game::session().powerups.useChange; }
    static bool& useHammer() { return game::session().powerups.useHammer; }
    static bool& useDouble() { return game::session().powerups.useDouble; }

    std::array<engine::Handle, 3> buttons;  // the shape slots
    engine::Handle doubleButton;
    engine::Handle hammerButton;  // pulses while the hammer is armed
    engine::Handle lblHammerLeft, lblChangeLeft, lblDoubleLeft;
    int hammerUse = 0, changeUse = 0, doubleUse = 0;
    engine::Handle destroyCubeText, shapesChangedText, doublePointText;
    bool onceHammer = false;
    float highScore = 0.0f, highscoreRubic = 0.0f;

    void awake() override;
    void update() override;

    // Opens the offer screen for "hammer", "change" or "double".
    void SummonBuyScreen(const std::string& buySku);
    // Reads the counts again and shows them.
    void UpdateStats();
    void ResetBools() { model::disarmHammer(game::session()); }

    // The hammer's blow on cell k of the board; false when that cell holds no cube.
    bool hammerCell(int k);

    // Keyboard and gamepad: the cell the hammer strikes when no pointer aims it; -1 for none.
    int hammerTarget() const { return hammerTarget_; }
    engine::Handle targetMarker;  // shown over the hammer's target cell

  private:
    // The main menu's "BestScoreMain": the best score of the selected mode.
    void showBestScore();
    engine::Handle bestScoreMain_;
    struct Over {
        bool notice = false, video = false, received = false, offer = false, other = false;
    };
    Over screenOver();
    engine::Handle uiRoot_;
    void keys();
    void moveHammerTarget();
    void showTarget();
    int hammerTarget_ = -1;
    void serveHammer();
    void serveChange();
    void serveDouble();
    void pulseHammer(bool on);
    int& countOf(const powerups::Kind& k);
    void spend(const powerups::Kind& k);
};
