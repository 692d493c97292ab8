/*
 * Animates an object's Transform by interpolating between timed keys, held in five separate lists
 * (position, anchor, angle, scale, alpha) that are each sorted by time. OnUpdate and SetTime lead
 * to Advance, which folds the time into a lap, chooses the direction and has ApplyPose write the
 * values. A run that ends is switched off and reported through Finish. A negative time means the
 * run has not begun. RewindToEnd may report the end early, and endReported then keeps the next
 * update from reporting it again.
 */
#include "Kavo/object/Components/Update/KeyChanger.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Object.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kavo
{
namespace Components
{

namespace
{

// Zero passes; NaN and the infinities do not, since a NaN key would break the ordering the binary
// searches rely on.
bool IsValidTime(float value, const char* what)
{
    if (std::isfinite(value) && value >= 0)
        return true;
    GetLog()->WriteError(std::string("KeyChanger ") + what + ": " + std::to_string(value) +
                         " is refused (it must be a finite number, not negative)");
    return false;
}

// The value of a list at a time; false for an empty list. At or before the first key it is the
// first key's value, at or after the last the last key's value.
template <typename T> bool Evaluate(const KeyChanger::KeyList<T>& keys, float at, T& value)
{
    if (keys.empty())
        return false;
    if (at <= keys.front().first)
        value = keys.front().second;
    else if (at >= keys.back().first)
        value = keys.back().second;
    else
    {
        // The checks above leave a time strictly between the first and last keys, so the search
        // cannot return begin and the key before it exists. Keys (1, 10) and (3, 20) at 1.5 give
        // 10 + 10 / 2 * 0.5 = 12.5. The divisor is not zero because InsertKey keeps one key per
        // time.
        auto after = std::lower_bound(keys.begin(), keys.end(), at,
                                      [](const std::pair<float, T>& key, float t) { return key.first < t; });
        const std::pair<float, T>& before = *(after - 1);
        value = T(before.second + (after->second - before.second) / (after->first - before.first) *
                                      (at - before.first));
    }
    return true;
}

// Counts the capacity, not the size, so spare room left by insertions shows up too.
template <typename T> int KeysMemory(const KeyChanger::KeyList<T>& keys)
{
    return int(sizeof(keys) + keys.capacity() * sizeof(std::pair<float, T>));
}

// The type names must match those LoadKey compares; a position is stored as "Vector".
DataStorage KeyRecord(float time, const char* type)
{
    DataStorage record;
    record.Set("Time", time);
    record.Set("Type", std::string(type));
    return record;
}

void SetXY(DataStorage& record, float x, float y)
{
    record.Set("X", x);
    record.Set("Y", y);
}

} // namespace

KeyChanger::KeyChanger(Object& owner) : IChanger(owner) {}

KeyChanger::KeyChanger(Object& owner, const DataStorage& data)
    : IChanger(owner, data),
      // 1 runs forward, anything else backward (kept as -1, so that turning round never overflows).
      direction(data.GetInt("Direction", 1) == 1 ? 1 : -1),
      isCyclic(data.GetBool("IsCyclic", false)),
      isPingPong(data.GetBool("IsPingPong", false))
{
    // Needed here as well as in OnUpdate: SetTime can begin the run first, and Advance then reads
    // this value.
    startDirection = direction;
    if (data.Has("Keys"))
        for (const DataStorage& record : data.GetDataArray("Keys"))
            LoadKey(record);
    positionKeys.shrink_to_fit();
    anchorKeys.shrink_to_fit();
    angleKeys.shrink_to_fit();
    scaleKeys.shrink_to_fit();
    alphaKeys.shrink_to_fit();
}

// Records may come in any time order, as SetKey sorts them in. A record of another type is
// ignored. A scale may be given as one "Value" or as "X" and "Y"; Save writes the second form.
void KeyChanger::LoadKey(const DataStorage& record)
{
    const float keyTime = record.GetFloat("Time", 0);
    const std::string type = record.Get("Type", std::string());
    if (type == "Vector")
        SetKey(Vector(record.GetFloat("X", 0), record.GetFloat("Y", 0)), keyTime);
    else if (type == "Anchor")
        SetKey(Anchor(record.GetFloat("X", 0), record.GetFloat("Y", 0)), keyTime);
    else if (type == "Alpha")
        SetKey(Alpha(record.GetFloat("Value", 1)), keyTime);
    else if (type == "Angle")
        SetKey(Angle(record.GetFloat("Value", 0)), keyTime);
    else if (type == "Scale" && record.Has("Value"))
        SetKey(Scale(record.GetFloat("Value", 1)), keyTime);
    else if (type == "Scale")
        SetKey(Scale(record.GetFloat("X", 1), record.GetFloat("Y", 1)), keyTime);
}

int KeyChanger::GetUsedmemory() const
{
    return IChanger::GetUsedmemory() + int(sizeof(Callback)) + KeysMemory(positionKeys) + KeysMemory(anchorKeys) +
           KeysMemory(angleKeys) + KeysMemory(scaleKeys) + KeysMemory(alphaKeys) + int(sizeof(float)) +
           2 * int(sizeof(int)) + 3 * int(sizeof(bool));
}

void KeyChanger::Save(DataStorage& data) const
{
    IChanger::Save(data);
    data.Set("IsCyclic", isCyclic, false);
    data.Set("IsPingPong", isPingPong, false);
    // A back-and-forth cyclic run flips the direction on every lap; its runs go the start's way.
    data.Set("Direction", isCyclic && isPingPong && time >= 0 ? startDirection : direction, 1);
    DataStorage::DataList records;
    for (const auto& key : positionKeys)
    {
        records.push_back(KeyRecord(key.first, "Vector"));
        SetXY(records.back(), key.second.x, key.second.y);
    }
    for (const auto& key : anchorKeys)
    {
        records.push_back(KeyRecord(key.first, "Anchor"));
        SetXY(records.back(), key.second.x, key.second.y);
    }
    for (const auto& key : angleKeys)
    {
        records.push_back(KeyRecord(key.first, "Angle"));
        records.back().Set("Value", float(key.second));
    }
    for (const auto& key : scaleKeys)
    {
        records.push_back(KeyRecord(key.first, "Scale"));
        SetXY(records.back(), key.second.x, key.second.y);
    }
    for (const auto& key : alphaKeys)
    {
        records.push_back(KeyRecord(key.first, "Alpha"));
        records.back().Set("Value", float(key.second));
    }
    // Removing the entry keeps a storage that already held keys from bringing them back.
    if (records.empty())
        data.Remove("Keys");
    else
        data.SetDataArray("Keys", records);
}

std::string KeyChanger::GetType() const
{
    return "Kavo::Components::KeyChanger";
}

// --- Keys ---

template <typename T> void KeyChanger::InsertKey(KeyList<T>& keys, const T& value, float keyTime)
{
    if (!IsValidTime(keyTime, "SetKey"))
        return;
    auto at = std::lower_bound(keys.begin(), keys.end(), keyTime,
                               [](const std::pair<float, T>& key, float t) { return key.first < t; });
    // An equal time replaces the value instead of adding a second key, which keeps the times
    // strictly ascending.
    if (at != keys.end() && at->first == keyTime)
        at->second = value;
    else
        keys.insert(at, std::make_pair(keyTime, value));
}

template <typename T>
void KeyChanger::InsertKeys(KeyList<T>& keys, const std::vector<T>& values, float start, float end)
{
    if (!IsValidTime(start, "SetKeys start") || !IsValidTime(end, "SetKeys end"))
        return;
    // The step is the span divided by the count, so no key lands on the end itself: four values
    // from 0 to 2 go to 0, 0.5, 1 and 1.5. An empty vector never reaches the division.
    const float count = float(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        InsertKey(keys, values[i], start + (end - start) * float(i) / count);
}

void KeyChanger::SetKey(const Vector& position, float keyTime) { InsertKey(positionKeys, position, keyTime); }
void KeyChanger::SetKey(const Anchor& anchor, float keyTime) { InsertKey(anchorKeys, anchor, keyTime); }
void KeyChanger::SetKey(Angle angle, float keyTime) { InsertKey(angleKeys, angle, keyTime); }
void KeyChanger::SetKey(const Scale& scale, float keyTime) { InsertKey(scaleKeys, scale, keyTime); }
void KeyChanger::SetKey(Alpha alpha, float keyTime) { InsertKey(alphaKeys, alpha, keyTime); }

void KeyChanger::SetKeys(const std::vector<Vector>& positions, float start, float end)
{
    InsertKeys(positionKeys, positions, start, end);
}
void KeyChanger::SetKeys(const std::vector<Anchor>& anchors, float start, float end)
{
    InsertKeys(anchorKeys, anchors, start, end);
}
void KeyChanger::SetKeys(const std::vector<Angle>& angles, float start, float end)
{
    InsertKeys(angleKeys, angles, start, end);
}
void KeyChanger::SetKeys(const std::vector<Scale>& scales, float start, float end)
{
    InsertKeys(scaleKeys, scales, start, end);
}
void KeyChanger::SetKeys(const std::vector<Alpha>& alphas, float start, float end)
{
    InsertKeys(alphaKeys, alphas, start, end);
}

// The lists are sorted, so the latest of their last keys is the length of the whole timeline. It
// is 0 without keys.
float KeyChanger::GetDuration() const
{
    float duration = 0;
    for (float last : {positionKeys.empty() ? 0 : positionKeys.back().first,
                       anchorKeys.empty() ? 0 : anchorKeys.back().first,
                       angleKeys.empty() ? 0 : angleKeys.back().first,
                       scaleKeys.empty() ? 0 : scaleKeys.back().first,
                       alphaKeys.empty() ? 0 : alphaKeys.back().first})
        duration = std::max(duration, last);
    return duration;
}

// --- The run ---

void KeyChanger::OnUpdate(float elapsed)
{
    // The direction is captured when the run begins, so a change made after construction still
    // counts.
    if (time < 0)
    {
        time = 0;
        startDirection = direction;
    }
    // The flag holds for one update only. It is cleared before Advance because a callback in there
    // may call RewindToEnd and set it anew.
    const bool reported = endReported;
    endReported = false;
    Advance(time + elapsed, reported);
}

// A jump to or past the end of a run that is not cyclic can finish it just as an update can,
// callback included.
void KeyChanger::SetTime(float newTime)
{
    if (!IsValidTime(newTime, "SetTime"))
        return;
    endReported = false;
    Advance(newTime, false);
}

// With a duration of 2, progress 0.5 is time 1; progress 1 is a whole lap, which ends a plain run.
void KeyChanger::SetProgress(float progress)
{
    if (IsValidTime(progress, "SetProgress"))
        SetTime(GetDuration() * progress);
}

void KeyChanger::Reset()
{
    // A run that has not begun keeps its negative time, so the next update still captures its
    // direction.
    if (time >= 0)
        time = 0;
    endReported = false;
}

void KeyChanger::Advance(float newTime, bool finishAlreadyReported)
{
    time = newTime;
    const float duration = GetDuration();
    // The time is already stored, but there is no lap length to divide by.
    if (duration <= 0)
        return;
    // The Transform's change handlers may remove the changer or release its object.
    HookGuard guard(*this);
    // With a duration of 2, time 5 gives 2 laps and a local time of 1. The clamp on the next line
    // absorbs rounding that would leave the lap.
    const float laps = std::floor(newTime / duration);
    float local = std::min(std::max(newTime - laps * duration, 0.0f), duration);
    // Read before the run is switched off below, so that moving a changer that was already off
    // poses the object without reporting an end.
    const bool wasOn = enabled.Get();
    bool ended = false;
    if (isCyclic && isPingPong)
    {
        // The direction comes from startDirection and the lap's parity, not from the last
        // direction, so an update may skip several laps. With a duration of 2, time 3 is lap 1: it
        // runs back and stays stored as 3, while 4.5 is lap 2 and is stored as 0.5.
        const bool backLap = std::fmod(laps, 2.0f) != 0;
        direction = backLap ? -startDirection : startDirection;
        time = local + (backLap ? duration : 0); // the same lap parity, without losing precision
    }
    else if (isCyclic)
        time = local;
    else if (isPingPong && laps >= 2)
    {
        // Both passes went by in one step, so the object is back where the run started.
        ended = true;
        local = time = 0;
    }
    else if (isPingPong && laps >= 1)
    {
        // The pass back: one more whole duration, the other way, as a plain run.
        isPingPong = false;
        // For a forward run with a duration of 2, time 2.5 becomes 0.5 going backward, which poses
        // the object at 1.5.
        direction = direction == 1 ? -1 : 1;
        local = time = newTime - duration;
    }
    else if (!isPingPong && laps >= 1)
    {
        // The pose uses the full duration while the stored time returns to 0, so switching the
        // changer on again plays from the start.
        ended = true;
        local = duration;
        time = 0;
    }
    // Switched off before the pose, so that a change handler can switch it on again and Finish
    // will see that.
    if (ended)
        enabled.Set(false);
    // A backward run reads the timeline from its end: with a duration of 2, local time 0.5 is
    // place 1.5.
    ApplyPose(direction == 1 ? local : duration - local);
    if (ended && wasOn && IsAttached())
        Finish(!finishAlreadyReported);
}

void KeyChanger::Finish(bool callOnFinish)
{
    // A change handler that switched the changer on again keeps it.
    if (enabled.Get())
        return;
    // Copied first, so that replacing OnFinish while the flags are applied or the callback runs
    // does not touch the function being called. The flags apply even when the end was already
    // reported.
    const Callback onFinish = callOnFinish ? OnFinish : Callback();
    ApplyFinishFlags();
    if (!onFinish.empty())
        onFinish();
}

// A list without keys leaves its property of the Transform as it is.
void KeyChanger::ApplyPose(float at)
{
    Object& owner = GetObject();
    // Each setter may run handlers that replace or remove the Transform: it is looked up each time.
    Vector position;
    if (Evaluate(positionKeys, at, position))
        if (Transform* transform = owner.GetTransform())
            transform->SetPosition(position);
    Anchor anchor;
    if (Evaluate(anchorKeys, at, anchor))
        if (Transform* transform = owner.GetTransform())
            transform->SetAnchor(anchor);
    Angle angle;
    if (Evaluate(angleKeys, at, angle))
        if (Transform* transform = owner.GetTransform())
            transform->SetAngle(angle);
    Scale scale;
    if (Evaluate(scaleKeys, at, scale))
        if (Transform* transform = owner.GetTransform())
            transform->SetScale(scale);
    Alpha alpha;
    if (Evaluate(alphaKeys, at, alpha))
        if (Transform* transform = owner.GetTransform())
            transform->SetAlpha(alpha);
}

void KeyChanger::RewindToEnd()
{
    HookGuard guard(*this); // the Transform's change handlers and the callback may run scripts
    // The full duration makes the next update of a plain run go through the ending branch of
    // Advance, which switches it off.
    time = GetDuration();
    ApplyLastKeys();
    // A changer that is off takes the final pose without calling back.
    if (!enabled.Get())
        return;
    // Set before the call, so that a callback using SetTime or Reset can clear it again.
    endReported = true;
    const Callback onFinish = OnFinish;
    if (!onFinish.empty())
        onFinish();
}

void KeyChanger::ApplyLastKeys()
{
    // No key time exceeds this, so each list gives its last value, whichever way the run was
    // going.
    ApplyPose(std::numeric_limits<float>::max());
}

} // namespace Components
} // namespace Kavo
