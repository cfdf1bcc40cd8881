// How a cleared cube goes: its vanishing copy flashes bright, swells and fades while eight
// shards of it fly apart. Only a picture: the board let the cube go in the same frame, and no
// rule waits for the burst to end.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/object.h"

class ClearBurst : public engine::Behaviour<ClearBurst> {
  public:
    static constexpr float kFlash = 0.12f;  // seconds the copy glows before it fades
    static constexpr float kLife = 0.45f;   // seconds from the clear to the copy's end

    // Starts the burst on the vanishing copy of the cube of board cell `cell`. A quiet one (the
    // second copy of a cube that two cleared lines share) shows nothing: one burst a cell.
    // With `calm` (reduced motion) the copy only glows and fades where it stands.
    void begin(int cell, bool quiet, bool calm);

    int cell() const { return cell_; }
    bool quiet() const { return quiet_; }
    float age() const { return age_; }
    // The shards flying apart (none when quiet or calm).
    const std::vector<engine::Handle>& shards() const { return shards_; }

    void update() override;

  private:
    void show();
    int cell_ = -1;
    bool quiet_ = false;
    bool calm_ = false;
    float age_ = 0.0f;
    glm::vec4 colour_{1.0f};
    float tone_ = 1.0f;
    std::vector<engine::Handle> shards_;
};
