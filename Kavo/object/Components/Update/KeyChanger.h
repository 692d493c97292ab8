#pragma once

#include "Kavo/application/Alpha.h"
#include "Kavo/application/Anchor.h"
#include "Kavo/application/Angle.h"
#include "Kavo/application/Scale.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Components/Update/IChanger.h"

#include <utility>
#include <vector>

namespace Kavo
{
namespace Components
{

// Animates the owner's Transform from lists of (time, value) keys: position, anchor, angle, scale
// and alpha, interpolated linearly, played once, cyclically or back and forth, forward or
// backward. Every list is sorted by time, with one key per time.
//
// A list evaluated at or before its first key's time gives its first key's value, after its last
// key its last key's value. A run that ends switches the changer off, removes and detaches as its
// flags say, then calls OnFinish, once per run (RewindToEnd reports the end that the next update
// reaches). Setting the time of a changer that is off only sets the pose.
class KeyChanger : public IChanger
{
public:
    template <typename T> using KeyList = std::vector<std::pair<float, T>>;
    using AlphaKey = std::pair<float, Alpha>;

    explicit KeyChanger(Object& owner);
    // Reads "IsCyclic", "IsPingPong", "Direction" and "Keys" after the keys of Temporal.
    KeyChanger(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    // Writes "IsCyclic", "IsPingPong" and "Keys" (scale keys as "X"/"Y"); not "Direction".
    void Save(DataStorage& data) const override;
    std::string GetType() const override;
    void OnUpdate(float elapsed) override;
    // Back to time 0 when the run has started; sets nothing and does not switch the changer on.
    void Reset() override;
    void ClearFinishCallbacks() override { OnFinish.clear(); }

    // Replaces the key at that time, else inserts it in order. A time that is negative, NaN or
    // infinite is refused with an error row.
    void SetKey(const Vector& position, float time);
    void SetKey(const Anchor& anchor, float time);
    void SetKey(Angle angle, float time);
    void SetKey(const Scale& scale, float time);
    void SetKey(Alpha alpha, float time);
    // The i-th of n values at start + (end - start) * i / n.
    void SetKeys(const std::vector<Vector>& positions, float start, float end);
    void SetKeys(const std::vector<Anchor>& anchors, float start, float end);
    void SetKeys(const std::vector<Angle>& angles, float start, float end);
    void SetKeys(const std::vector<Scale>& scales, float start, float end);
    void SetKeys(const std::vector<Alpha>& alphas, float start, float end);

    // Sets the pose of that time; a time (or progress) that is negative, NaN or infinite is
    // refused with an error row. The changer may be destroyed within the call (a run that ends
    // with RemoveOnFinish).
    void SetTime(float newTime);
    void SetProgress(float progress);
    // Sets the last keys' values and, when the changer is on, calls OnFinish; it stays on.
    void RewindToEnd();

    void SetCyclicMode(bool cyclic) { isCyclic = cyclic; }
    bool GetCyclicMode() const { return isCyclic; }
    void SetPingPongMode(bool pingPong) { isPingPong = pingPong; }
    bool GetPingPongMode() const { return isPingPong; }
    void SetForwardMode(bool forward) { direction = forward ? 1 : -1; }
    bool GetForwardMode() const { return direction > 0; }

    // The latest last-key time over the five lists; 0 without keys.
    float GetDuration() const;
    const KeyList<Alpha>& GetAlphaKeys() const { return alphaKeys; }

    Callback OnFinish;

private:
    void LoadKey(const DataStorage& record);
    template <typename T> void InsertKey(KeyList<T>& keys, const T& value, float time);
    template <typename T> void InsertKeys(KeyList<T>& keys, const std::vector<T>& values, float start, float end);
    // Moves the run to the time; the changer may be destroyed within the call.
    void Advance(float newTime, bool finishAlreadyReported);
    void ApplyPose(float at);
    void ApplyLastKeys();
    void Finish(bool callOnFinish);

    KeyList<Vector> positionKeys;
    KeyList<Anchor> anchorKeys;
    KeyList<Angle> angleKeys;
    KeyList<Scale> scaleKeys;
    KeyList<Alpha> alphaKeys;
    float time = -1;
    int direction = 1;
    int startDirection = 1;
    bool isCyclic = false;
    bool isPingPong = false;
    // Set by RewindToEnd: the end the next update reaches has been reported.
    bool endReported = false;
};

} // namespace Components
} // namespace Kavo
