// Power-ups: the hammer destroys one unit cube, the change deals new shapes to all three slots,
// the double scores the next 10 cleared lines twice. Buttons only raise requests; this
// controller serves them, spends the stored counts, and offers a video when a count is spent.
#pragma once

#include <array>
#include <string>

#include "engine/object.h"
#include "game/core/game_state.h"
#include "game/model/profile.h"

namespace powerups {

// Counts are kept within this, whatever the store holds.
constexpr int kMaxCount = model::kMaxPowerupCount;

struct Kind {
    const char* name;            // as MainSingleton::currentPow names it
    model::ProfileKey countKey;  // its count in the profile
    const char* countLabel;      // the label with the count on its button
    const char* icon;            // sprite
    const char* offerText;       // on the offer screen
    int themeEntry;              // its colour in the theme
    const char* usedEvent;       // raised after a use
    const char* rewardEvent;     // raised when a video grants one
};
const std::array<Kind, 3>& kinds();
// nullptr for a name that is no power-up.
const Kind* byName(const std::string& name);

// The stored count, clamped to 0..kMaxCount; written back clamped. Neither flushes.
int storedCount(const Kind& k);
void storeCount(const Kind& k, int count);

// A best score as the main menu shows it: whole points as a plain integer.
std::string scoreText(float v);

}  // namespace powerups

class Powerups : public engine::Behaviour<Powerups> {
  public:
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
    void ResetBools() { useHammer() = false; }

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
