// The object templates of the main scene: the cell, the unit cube, the 33 pieces, the face plate.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/render.h"

namespace templates {

// A board cell: translucent box drawing with the shared cell material, trigger volume.
engine::Template cell(std::shared_ptr<engine::Material> sharedCellMaterial);
// One unit cube standing alone (a restored cube of a saved game).
engine::Template unitCube();
// The piece of a shape: the unit cube of pattern cell (r, c) at local (c, -r, 0) of the root.
engine::Template piece(int shapeIndex);
// A face plate of colour mode; it grows to its face with its scale tween.
engine::Template colorPlate();
// A flying score cup on the UI canvas, with its flight and spin tweens.
engine::Template scoreCup(std::vector<engine::ClipRef> arrivalSounds);

}  // namespace templates
