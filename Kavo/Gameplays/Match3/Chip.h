#pragma once

#include "Kavo/Gameplays/Match3/IMatchable.h"
#include "Kavo/application/Vector.h"

namespace Kavo
{
namespace Match3
{

// A chip: a matchable item with a movement condition ("MovementCondition", required).
class Chip : public IMatchable
{
public:
    explicit Chip(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBase) override;
    // A fall-down-only chip matches nothing.
    bool IsMatching(IMatchable& other, bool userSwap) override;
    // Whether the match may remove the chip.
    virtual bool OnMatch();
    virtual void OnStartMoving(const Vector& dpos, float velocity);
    virtual void OnFinishMoving();
    virtual bool CanBounce() const;
    virtual void OnUserSlideFinish(int i1, int j1, int i2, int j2);

    MovementCondition GetMovementCondition() const { return movementCondition; }
    void SetMovementCondition(MovementCondition value) { movementCondition = value; }
    void SetCanBounce(bool value) { canBounce = value; }

private:
    void LoadMovementKey(Model& model);

    MovementCondition movementCondition = MC_STATIC;
    bool canBounce = false;
};

} // namespace Match3
} // namespace Kavo
