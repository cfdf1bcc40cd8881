// The shape catalogue: pattern strings by shape index ("11-11" is a 2 x 2 square).
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"

class ShapeControl : public engine::Behaviour<ShapeControl> {
  public:
    std::vector<std::string> shapes;
};

// Beside a piece template, the pattern it was authored from. Nothing in the game reads it.
class ShapeTextEditor : public engine::Behaviour<ShapeTextEditor> {
  public:
    std::string shapeOfObject;
};
