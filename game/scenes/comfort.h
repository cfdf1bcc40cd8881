// The player's comfort settings put on the scene as it stands.
#pragma once

// Text size, the left-handed layout, the colour palette and symbols on the board. Called at
// start and whenever one of them changes.
void applyComfort();
