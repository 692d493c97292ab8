#pragma once

#include <functional>
#include <vector>

namespace Kavo
{

class DataStorage;
class Object;

// Switches the update, render and input pipes of an object on and off along a timeline that
// repeats endlessly. Each pipe has its own list of (time, value) keys; a key's value holds from
// just after its time up to and including the time of the next key. An object owns at most one
// (its "Pipes" record's "Changer"); ChildPipesChanger runs one on a child.
class PipesChanger
{
public:
    PipesChanger() = default;
    // Reads "Keys": records of "Time", "Pipe" ("Update", "Render" or "Input") and "Value".
    explicit PipesChanger(const DataStorage& data);
    virtual ~PipesChanger() = default;

    // A key at a time that already has one replaces its value.
    void SetUpdatePipeKey(bool value, float time);
    void SetRenderPipeKey(bool value, float time);
    void SetInputPipeKey(bool value, float time);

    // The latest last-key time of the three lists; 0 without keys.
    float GetDuration() const;

    // Advances the timeline and sets the object's pipe switches to the keys' values there. A
    // switch's callback may run a script: the caller holds the object and the changer, and the
    // changer sets no further switch once the object is being destroyed or goesOn answers false
    // (the object was given another changer, say).
    void Update(float dt, Object& object, const std::function<bool()>& goesOn);

    void Save(DataStorage& data) const;

    float GetTime() const { return time; }

    struct Key
    {
        float time;
        bool value;
    };
    using KeyList = std::vector<Key>;

    // The value of a list at a time: null for an empty list; at or before the first key the first
    // key's value, else the value of the last key before the time (the last key's from its time on).
    static const bool* ValueAt(const KeyList& keys, float at);

private:
    static void SetKey(KeyList& keys, bool value, float at);

    KeyList updateKeys;
    KeyList renderKeys;
    KeyList inputKeys;
    float time = -1;
};

} // namespace Kavo
