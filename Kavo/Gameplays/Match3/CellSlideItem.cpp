/*
 * Carries a chip across the board by moving its transform a little on each update and storing what
 * is left of the offset. The first update that finds a chip also announces the move to it. The
 * last one ends the job through FinishWith, so the chip's and the cell's handlers run between Stop
 * and Finish.
 */
#include "Kavo/Gameplays/Match3/CellSlideItem.h"

#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/Gameplays/Match3/Chip.h"
#include "Kavo/Gameplays/Match3/EffectKeys.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/Transform.h"

#include <cmath>

namespace Kavo
{
namespace Match3
{

namespace
{

void MoveBy(Object& object, const Vector& delta)
{
    if (Components::Transform* transform = object.GetTransform())
        transform->SetPositionBy(delta);
}

std::string FreeSlideChipName(const Object& chip)
{
    // Takes the first free number, so a chip that still has SlideChip0 gets SlideChip1 and the two
    // pulses do not share a name.
    for (int index = 0;; ++index)
    {
        std::string name = "SlideChip" + std::to_string(index);
        if (!chip.HasComponent(name))
            return name;
    }
}

} // namespace

bool IsUsableVelocity(float velocity)
{
    return std::isfinite(velocity) && velocity > 0;
}

CellSlideItem::CellSlideItem(Cell& cell, bool doBackSlide, bool userMove, const Vector& dpos, float velocity)
    : CellJob(cell, "CellSlideItem", userMove), sliding_dpos(dpos), velocity(velocity), do_back_slide(doBackSlide),
      do_bounce(!doBackSlide)
{
}

void CellSlideItem::OnUpdate(float elapsed)
{
    const boost::shared_ptr<Chip> chip = GetCell().GetChip();
    if (!chip)
    {
        GetLog()->WriteError("There is no chip on CellSlideItem::Update");
        GetCell().RemoveJob(*this);
        return;
    }
    if (!started)
        StartMoving(*chip);
    // The chip has already been told that it started, so a velocity set later simply sets it
    // moving.
    if (!IsUsableVelocity(velocity))
        return;
    const Vector current = sliding_dpos.Get();
    Vector step = current;
    step.Normalize();
    step *= velocity * elapsed;
    // With 10 left and steps of 3, the chip moves three times, leaving 7, 4 and 1; the last update
    // moves it by that 1, so it does not overshoot.
    if (current.GetLength() > step.GetLength())
    {
        MoveBy(*chip, step);
        sliding_dpos.Set(current - step);
        return;
    }
    MoveBy(*chip, current);
    sliding_dpos.Set(Vector());
    if (do_back_slide)
    {
        // The way back is the whole offset reversed. Clearing the flag makes the next leg end in
        // Arrive.
        sliding_dpos.Set(Vector() - sliding_dpos.GetSaved());
        do_back_slide = false;
        return;
    }
    Arrive(*chip);
}

void CellSlideItem::StartMoving(Chip& chip)
{
    started = true;
    const Vector current = sliding_dpos.Get();
    chip.OnStartMoving(current, velocity);
    // The velocity test also protects the division: an offset of 70 at velocity 350 gives a pulse
    // of 0.2 seconds, largest at 0.1.
    if (chip.GetMovementCondition() == MC_FALLDOWNONLY && IsUsableVelocity(velocity))
        AddScalePulse(chip, current.GetLength() / velocity);
}

void CellSlideItem::AddScalePulse(Chip& chip, float duration)
{
    EffectKeys keys;
    keys.scales = {{0.0f, Vector(1, 1)}, {duration * 0.5f, Vector(1.1f, 1.1f)}, {duration, Vector(1, 1)}};
    AddEffectKeys(chip, FreeSlideChipName(chip), keys);
}

void CellSlideItem::Arrive(Chip& chip)
{
    Cell& cell = GetCell();
    // The handlers may take the chip out of the cell, so this reference keeps it alive until the
    // effect is done.
    const boost::shared_ptr<Chip> keepChip = boost::static_pointer_cast<Chip>(chip.shared_from_this());
    const bool user = IsUserMove();
    FinishWith([this, &cell, keepChip, user] {
        velocity = 0;
        keepChip->OnFinishMoving();
        keepChip->OnMouseLeave();
        cell.CallChipMoveFinishHandlers(user);
    });
}

} // namespace Match3
} // namespace Kavo
