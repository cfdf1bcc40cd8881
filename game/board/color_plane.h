// The colour of one face of a colour-mode board: a solid band around that face's rim, just off
// the surface, and with colour help the face's symbol under the glass of its empty cells. (A
// see-through plate over the whole face bled into the faces behind it and hid the cubes on it.) The
// plate object keeps the face's colour on its own, undrawn, renderer.
#pragma once

#include "engine/object.h"

class ColorPlane : public engine::Behaviour<ColorPlane> {
  public:
    int colorId = 1;
    float removeTimer = 1.0f;
    // Which way the plate's local z points out of the board (+1 or -1), set where it is placed.
    float outwardSign = -1.0f;

    void start() override;
    void update() override;
    // Grows the plate to cover a face of size x size, 0.1 thick.
    void Animate(float sizeOfPlane);
    // Shrinks the plate away and destroys it removeTimer seconds later.
    void RemovePlane();
    // The face takes pieces now: its band is drawn wider.
    void setMarked(bool marked);
    // Shows the face's symbol, in its colour, only while colour help is on.
    void showSymbol();

  private:
    void fitBand();
    void faceSymbol();
    bool removing = false;
    bool marked_ = false;
    engine::Handle symbol_;
    float size_ = 1.0f;
};
