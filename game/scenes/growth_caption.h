// The growth told in words as the cube opens out: "4 x 4 x 4" swells in under the board and
// fades, so a player who was watching the slots still sees the cube has grown.
#pragma once

#include "engine/object.h"

class GrowthCaption : public engine::Behaviour<GrowthCaption> {
  public:
    static constexpr float kLife = 1.3f;  // seconds it shows: gone before the grown board stands

    void awake() override;
    void update() override;
    // Shows the caption of a board grown to `size` now (the growth listener's job).
    void tell(int size);

  private:
    void look();
    float age_ = kLife;
};
