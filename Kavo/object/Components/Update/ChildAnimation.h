#pragma once

#include "Kavo/object/Components/Update/FrameAnimation.h"

namespace Kavo
{
namespace Components
{

// Treats the owner's children as the frames: shows one of them at a time by switching its
// update, render and input pipes on and those of the one shown before off.
class ChildAnimation : public FrameAnimation
{
public:
    // Not cyclic, forward; hides every child and shows the first once it is attached and its
    // object complete (switching pipes may run scripts).
    explicit ChildAnimation(Object& owner);
    // Reads the mode keys, "RandomStartIndex" and "Index"; without a period the whole run takes a
    // second (one frame per child per second).
    ChildAnimation(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;
    void ClearFinishCallbacks() override { OnFinish.clear(); }

    // The same index only restarts the clock.
    void SetIndexTo(int target) override;
    int GetFrameCount() const override;

private:
    void ShowOnceAttached(int start);
    void HideAllChildren();

    bool randomStartIndex = false;
};

} // namespace Components
} // namespace Kavo
