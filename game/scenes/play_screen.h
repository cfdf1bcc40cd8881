// The play screen: the top bar with the score, the power-ups, the three slots and the hints.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

// What of the play screen the controllers are handed.
struct PlayScreen {
    engine::GameObject* topBar;
    engine::GameObject* scoreLabel;
    engine::GameObject* powerupsBar;
    engine::GameObject* slots[3];
    engine::GameObject* finger;
    engine::GameObject* rotateHint;
    engine::GameObject* bestNumber;
    engine::GameObject* linesNumber;
    engine::GameObject* powerupButtons[3];
    engine::GameObject* powerupCounts[3];
    engine::GameObject* destroyCubeText;
    engine::GameObject* shapesChangedText;
    engine::GameObject* doublePointText;
    engine::GameObject* hammerTarget;
};

PlayScreen buildPlayScreen(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme);
