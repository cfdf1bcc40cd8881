// How a growth looks: an outline of the old board stands in for its cells and opens out, its
// three growing faces sliding to the new size step by step with the builder; once the grown
// board stands its old cells show at once and the new layer's cells unfold from the old
// corner outward. Only a picture: the builder's steps and hand-over keep their own time.
#pragma once

#include "engine/object.h"
#include "game/board/cell_array.h"

class GrowthShow : public engine::Behaviour<GrowthShow> {
  public:
    static constexpr float kOpen = 0.5f;    // seconds the new layer takes to unfold
    static constexpr float kPulse = 0.35f;  // seconds the outline's first flash takes to fade

    // Starts the show of a board growing from `from` to `to` cells an edge, on a new object.
    // `calm` (reduced motion): the outline takes the new size at once, the cells show at once.
    static GrowthShow& begin(int from, int to, bool calm);

    // One of the builder's steps is done (an old cell gone or a new one made).
    void step();
    // The grown board stands in `cells`: they open, then the show ends.
    void open(const CellArray& cells);

    int from() const { return from_; }
    int to() const { return to_; }
    // 0 when the growth began, 1 once the outline stands at the new size.
    float progress() const;
    // The outline's edge now, in cells.
    float edge() const;
    bool opening() const { return opening_; }

    void update() override;

  private:
    void shapeShell();
    void showCells();
    int from_ = 0, to_ = 0;
    int steps_ = 0, done_ = 0;
    bool calm_ = false;
    bool opening_ = false;
    float openAge_ = 0.0f;
    float age_ = 0.0f;
    CellArray cells_;
};
