// A half-transparent plate on one face of a colour-mode board, in the face's colour.
#pragma once

#include "engine/object.h"

class ColorPlane : public engine::Behaviour<ColorPlane> {
  public:
    int colorId = 1;
    float removeTimer = 1.0f;

    void start() override;
    void update() override;
    // Grows the plate to cover a face of size x size, 0.1 thick.
    void Animate(float sizeOfPlane);
    // Shrinks the plate away and destroys it removeTimer seconds later.
    void RemovePlane();

  private:
    bool removing = false;
};
