/*
 * Keeps three key lists, one per pipe, and plays them in a loop onto an object's pipe switches.
 * Keys from data and from the setters all pass through SetKey, which keeps each list sorted by
 * time without duplicates; GetDuration and ValueAt rely on that order. Update advances the time,
 * folds it into the cycle and sets the switches, while Save writes the keys back in the form the
 * constructor reads.
 */
#include "Kavo/object/PipesChanger.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/Object.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>
#include <cmath>

namespace Kavo
{

namespace
{

// The order matches the arrays of lists and targets in Update and Save, which share one pipe
// index.
const char* const PipeNames[] = {"Update", "Render", "Input"};

// The place of a time in the cycle, 0 <= local < duration; negative times count back from the end.
float LocalTime(float time, float duration)
{
    // fmod keeps the sign of the time: with a duration of 4, a time of 9 gives 1, and -1 gives -1,
    // which becomes 3.
    const float local = std::fmod(time, duration);
    return local < 0 ? local + duration : local;
}


} // namespace

PipesChanger::PipesChanger(const DataStorage& data)
{
    if (!data.Has("Keys"))
        return;
    for (const DataStorage& record : data.GetDataArray("Keys"))
    {
        // Records may come in any order, and one whose pipe name matches none of the three is
        // skipped without a log row.
        const std::string pipe = record.Get("Pipe", std::string());
        const float at = record.GetFloat("Time", 0);
        const bool value = record.GetBool("Value", false);
        if (pipe == PipeNames[0])
            SetUpdatePipeKey(value, at);
        else if (pipe == PipeNames[1])
            SetRenderPipeKey(value, at);
        else if (pipe == PipeNames[2])
            SetInputPipeKey(value, at);
    }
    for (KeyList* keys : {&updateKeys, &renderKeys, &inputKeys})
        keys->shrink_to_fit();
}

void PipesChanger::SetKey(KeyList& keys, bool value, float at)
{
    // A NaN compares false with every time and would break the sorting, and an infinite time would
    // make the cycle endless.
    if (!std::isfinite(at))
    {
        GetLog()->WriteError("PipesChanger: a key's time must be a finite number; the key is left out");
        return;
    }
    auto place = std::find_if(keys.begin(), keys.end(), [at](const Key& key) { return key.time >= at; });
    if (place != keys.end() && place->time == at)
        place->value = value;
    else
        keys.insert(place, Key{at, value});
}

void PipesChanger::SetUpdatePipeKey(bool value, float at)
{
    SetKey(updateKeys, value, at);
}

void PipesChanger::SetRenderPipeKey(bool value, float at)
{
    SetKey(renderKeys, value, at);
}

void PipesChanger::SetInputPipeKey(bool value, float at)
{
    SetKey(inputKeys, value, at);
}

float PipesChanger::GetDuration() const
{
    float duration = 0;
    for (const KeyList* keys : {&updateKeys, &renderKeys, &inputKeys})
        if (!keys->empty())
            duration = std::max(duration, keys->back().time);
    return duration;
}

const bool* PipesChanger::ValueAt(const KeyList& keys, float at)
{
    if (keys.empty())
        return nullptr;
    if (at <= keys.front().time)
        return &keys.front().value;
    if (at >= keys.back().time)
        return &keys.back().value;
    // With keys at 1, 2 and 3, a time of 2 finds the key at 2 and answers with the one at 1. The
    // checks above ensure that a previous key exists.
    auto next = std::find_if(keys.begin(), keys.end(), [at](const Key& key) { return key.time >= at; });
    return &std::prev(next)->value;
}

void PipesChanger::Update(float dt, Object& object, const std::function<bool()>& goesOn)
{
    if (time == -1)
        time = 0;
    time += dt;
    const float duration = GetDuration();
    // The time has already advanced, so it runs on even without keys; a zero duration must not
    // reach fmod.
    if (!(duration > 0))
        return;
    const float local = LocalTime(time, duration);
    const KeyList* lists[] = {&updateKeys, &renderKeys, &inputKeys};
    Switch Object::Pipes::*targets[] = {&Object::Pipes::update, &Object::Pipes::render, &Object::Pipes::input};
    for (int pipe = 0; pipe < 3; ++pipe)
    {
        // Asked again before each switch, because the callback of the one just set may have
        // destroyed the object or replaced the changer.
        if (object.IsDestroying() || !goesOn())
            return;
        if (const bool* value = ValueAt(*lists[pipe], local))
            (object.pipes.*targets[pipe]).Set(*value);
    }
}

void PipesChanger::Save(DataStorage& data) const
{
    DataStorage::DataList records;
    const KeyList* lists[] = {&updateKeys, &renderKeys, &inputKeys};
    for (int pipe = 0; pipe < 3; ++pipe)
        for (const Key& key : *lists[pipe])
        {
            DataStorage record;
            record.Set("Time", key.time);
            record.Set("Pipe", PipeNames[pipe]);
            record.Set("Value", key.value);
            records.push_back(record);
        }
    // Removing the entry keeps old keys in the data from coming back on the next load.
    if (records.empty())
        data.Remove("Keys");
    else
        data.SetDataArray("Keys", records);
}

} // namespace Kavo
