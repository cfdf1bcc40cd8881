// The daily puzzle on screen: its tag over the board in place of the power-ups (which a daily
// game does without), and at its end the day's result, kept in the profile and offered to share.
#pragma once

#include "engine/object.h"

class DailyPuzzleControl : public engine::Behaviour<DailyPuzzleControl> {
  public:
    void awake() override;
    void update() override;

    // The main menu's DAILY: the day's puzzle, a scored try or practice.
    static void startToday();

  private:
    engine::Handle powerupsBar_;   // hidden while a daily game runs
    engine::Handle lblDailyTag_;   // "DAILY 2027-01-04", and whether the try counts
    engine::Handle lblDailyLine_;  // on the game-over card: the line to share
};
