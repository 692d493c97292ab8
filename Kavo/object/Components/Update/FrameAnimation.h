#pragma once

#include "Kavo/object/Components/Update/Temporal.h"

namespace Kavo
{
namespace Components
{

// What the sprite, child and texture animations share: one frame per update period, stepped
// forward or backward, once, cyclically or back and forth; the progress rule; the end of a run.
// A subclass says how many frames it has and shows the frame SetIndexTo names.
class FrameAnimation : public Temporal
{
public:
    // Called when a run that is not cyclic reaches its end; may be empty.
    Callback OnFinish;

    void OnUpdate(float elapsed) override;

    // Shows the frame (wrapped into 0 ... count - 1) and restarts the clock.
    virtual void SetIndexTo(int target) = 0;
    void SetIndexBy(int step) { SetIndexTo(index + step); }
    // 0 shows the first frame, 1 the last, backward runs count from the end; a fraction of a
    // frame goes onto the clock.
    void SetProgressTo(float progress);
    virtual int GetFrameCount() const = 0;
    // The frame count over the frame rate (negative while the period is 0).
    float GetDuration() const;

    void SetCyclic(bool cyclic) { isCyclic = cyclic; }
    bool IsCyclic() const { return isCyclic; }
    void SetPingPong(bool pingPong) { isPingPong = pingPong; }
    bool IsPingPong() const { return isPingPong; }
    void SetForward(bool forward) { direction = forward ? 1 : -1; }
    bool IsForward() const { return direction > 0; }

    int GetIndex() const { return index; }
    float GetClock() const { return clock; }

protected:
    FrameAnimation(Object& owner, bool cyclic, int firstIndex);
    // Reads "IsCyclic" (with the class's default), "IsPingPong" and "IsForward".
    FrameAnimation(Object& owner, const DataStorage& data, bool defaultCyclic, int firstIndex);

    // The target wrapped into 0 ... count - 1 (-1 is the last frame); count must be positive.
    static int Wrap(int target, int count);
    // A start index: a random frame, or the given one.
    static int StartIndex(bool random, int given, int count);

    bool isCyclic;
    bool isPingPong = false;
    int direction = 1;
    int index;
    float clock = 0;

private:
    // More steps than this in one update count as this many (exact in a double).
    static constexpr double MaxCountedSteps = 4503599627370496.0;

    // Returns false when the run ended.
    bool StepOnce();
    // Where that many steps of a cyclic run lead, shown at once.
    void StepCyclic(double steps, int count);
    // That many steps of a run that is not cyclic, ending it (once) when they reach past its end.
    void StepToEnd(double steps, int count, float period, float time, boost::shared_ptr<IComponent>& keepAlive);
};

} // namespace Components
} // namespace Kavo
