// One cell of the board. Occupancy lives in the cell: it is occupied while the unit cube of a
// placed piece is its child, and a self-check every 0.5 s makes the flags follow the children.
#pragma once

#include "engine/object.h"

class MainCube : public engine::Behaviour<MainCube> {
  public:
    bool isOcuupied = false;
    bool locked = false;  // occupied by a drop or a restore
    int childCountToDisableRender = 0;

    void awake() override;
    void update() override;
    void onTriggerEnter(engine::GameObject& other) override;

    // The placed state: occupied, locked, box drawing hidden.
    void setPlaced();
    // The free state: both flags false, box drawing shown.
    void setFree();
    void showDrawing(bool shown);
    bool drawingShown() const;

  private:
    float timer = 0.5f;
};
