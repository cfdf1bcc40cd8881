// The daily roll: two dice spin over the tray; taps drop them one after the other, and each die's
// prize is granted, on disk, as soon as the die lies still and flat, then shown on the panel.
// The roll is claimed, and stored, as the scene opens: leaving it early never rolls again.
// Until both dice are awarded the roll stays open; opening the scene again finishes it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/class_wide.h"
#include "engine/i18n.h"
#include "engine/object.h"
#include "engine/random.h"
#include "game/core/game_state.h"
#include "game/roll/daily_panel.h"
#include "game/roll/dice.h"

// One face of a die: reports when it touches or leaves "GroundTrigger".
class DiceControl : public engine::Behaviour<DiceControl> {
  public:
    std::string bonusName;  // the prize drawn on this face
    int die = 0;            // 0 or 1
    int face = 0;           // 0..5, see dice::faceNormal

    void onTriggerEnter(engine::GameObject& other) override;
    void onTriggerExit(engine::GameObject& other) override;
};

// A soft shadow on the tray under a die: smaller and fainter the higher the die is.
class DiceShadow : public engine::Behaviour<DiceShadow> {
  public:
    engine::Handle die;
    float alpha = 0.45f;
    void lateUpdate() override;
};

// The prize panel.
class GotItMenuControl : public engine::Behaviour<GotItMenuControl> {
  public:
    engine::Handle lblInfo, lblCount, sprtIcon, sprtIconBg, spriteAll;
    // The theme's colours: a power-up's disc here is the colour it has in play.
    std::vector<glm::vec4> theme;
    void ShowCurrent(const std::string& text);
    // The disc under a prize's picture: its power-up's colour, else the colour on the die.
    glm::vec4 discColour(const dice::Prize& p, size_t powerup = 0) const;
};

class DiceRollControl : public engine::Behaviour<DiceRollControl> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    enum class State { Spinning, Falling, Showing, Done };

    engine::Handle dice1, dice2, gotItMenu, lblRoll;
    // 0 while die 1 is the one to stop, 1 once its prize has been confirmed.
    static inline engine::ClassWide<int> confirmCount{0};
    std::string currentBonus;  // the prize shown last
    int mode = 0;              // taps so far
    bool stopDice1 = false, stopDice2 = false;

    struct Die {
        engine::Random stream{1};
        dice::Judge judge;
        unsigned touching = 0;  // faces on the ground, bit per face
        bool landed = false;    // its landing was heard since the last throw
        std::string prize;      // empty until awarded
        glm::vec3 spinAxis{0, 1, 0};
        float spinRate = 720.0f;  // degrees a second while held
    };

    void awake() override;
    void update() override;
    // The panel's confirm button.
    void MenuClicked();
    // The back key: to the main menu, the roll kept open when a die is still to award.
    void Leave();
    // A face of die `die` began or ended touching the ground.
    void faceTouched(int die, int face, bool touching);

    State state() const { return state_; }
    // The die in play: the one falling, showing its prize, or next to fall.
    int current() const { return confirmCount > 0 ? 1 : 0; }
    static constexpr int kDice = 2;
    const Die& die(int i) const { return dice_[static_cast<size_t>(i)]; }
    static const char* stateName(State s);
    // Grants a prize as the table of prizes says, and flushes it; the theme is drawn from
    // `stream`.
    void grant(const std::string& prize, engine::Random& stream);
    // Every prize granted this run, in order (tests).
    static inline engine::ClassWide<std::vector<std::string>> granted{};

    // The caption once die 1's prize is confirmed: one tap drops die 2.
    static constexpr const char* kTapForDieTwo = N_("Tap for die 2");

  private:
    void caption(const char* text);
    void release(int i);
    void toss(int i);
    void award(int i, int face);
    void showTaken(int i);
    engine::GameObject* dieObject(int i) const { return (i == 0 ? dice1 : dice2).get(); }

    std::array<Die, kDice> dice_;
    daily::OpenRoll open_;
    State state_ = State::Spinning;
};
