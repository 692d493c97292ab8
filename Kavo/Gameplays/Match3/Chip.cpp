/*
 * Adds a movement condition to a matchable item, read at construction and on each reload, with
 * movement and slide hooks that do nothing unless a subclass overrides them.
 */
#include "Kavo/Gameplays/Match3/Chip.h"

#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace Match3
{

Chip::Chip(const std::string& modelPath) : IMatchable(modelPath)
{
    LoadMovementKey(GetModel());
}

bool Chip::PullDataFrom(Model& model, bool withBase)
{
    if (withBase)
        IMatchable::PullDataFrom(model, withBase);
    LoadMovementKey(model);
    return true;
}

void Chip::LoadMovementKey(Model& model)
{
    movementCondition = MovementCondition(model.GetConstValue("MovementCondition").GetInt());
}

bool Chip::IsMatching(IMatchable& other, bool userSwap)
{
    // Comes before the base rules, so even a chip whose match condition is Any is refused here.
    if (movementCondition == MC_FALLDOWNONLY)
        return false;
    return IMatchable::IsMatching(other, userSwap);
}

bool Chip::OnMatch()
{
    return true;
}

void Chip::OnStartMoving(const Vector&, float) {}

void Chip::OnFinishMoving() {}

bool Chip::CanBounce() const
{
    return canBounce;
}

void Chip::OnUserSlideFinish(int, int, int, int) {}

} // namespace Match3
} // namespace Kavo
