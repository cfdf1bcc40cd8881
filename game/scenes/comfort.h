// The player's comfort settings shown on the main scene.
#pragma once

// The player's comfort settings as they stand: text size, the left-handed layout, the colour
// palette and symbols on the board. Called at start and whenever one of them changes.
void applyComfort();
