// The start of play, and the requests from below that only the scene can serve: start play,
// open a screen, tell the player something.
#pragma once

#include "engine/object.h"

// Selects the mode and runs the start-play sequence as the Play button does: enables the four
// game components on "Script" and swaps the main menu for the play screen.
void startPlay(bool colourMode);

// The start-play sequence itself: enables the game components and swaps the screens; the colour
// sequence also recolours the slots.
void startPlaySequence(bool colourSequence);

// On "Script": serves the requests raised on the event queue. Those raised while the scene
// was built (a restart starts play at once) are served as it wakes, as a call would have been.
class SceneRequests : public engine::Behaviour<SceneRequests> {
  public:
    void awake() override;
};
