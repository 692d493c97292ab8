#pragma once

#include "Kavo/Gameplays/Match3/CellJob.h"
#include "Kavo/Gameplays/Match3/Restorable.h"
#include "Kavo/application/Vector.h"

namespace Kavo
{
namespace Match3
{

class Chip;

// A slide speed that moves a chip: finite and above 0.
bool IsUsableVelocity(float velocity);

// Slides the cell's chip by an offset at constant speed; with back slide it goes out by the
// offset and comes back. The chip arrives in the step whose remaining distance is at most one step.
class CellSlideItem : public CellJob
{
public:
    CellSlideItem(Cell& cell, bool doBackSlide, bool userMove, const Vector& dpos, float velocity);
    void OnUpdate(float elapsed) override;

    // Current: what the chip still has to travel; saved: the whole offset.
    Restorable<Vector> sliding_dpos;
    float velocity;
    bool do_back_slide;
    bool do_bounce;

private:
    void StartMoving(Chip& chip);
    void AddScalePulse(Chip& chip, float duration);
    void Arrive(Chip& chip);

    bool started = false;
};

} // namespace Match3
} // namespace Kavo
