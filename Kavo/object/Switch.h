#pragma once

#include "Kavo/object/Lifeline.h"
#include "Kavo/object/LuaHandleGuard.h"

#include <boost/function.hpp>

#include <cstdint>

namespace Kavo
{

// The engine's lockable boolean: a value set by its owner, and locks that other parties take to
// force it off or on for as long as they keep the lock's holder. A false lock beats everything; a
// true lock only matters while the value is false. After every change of the current value the
// change callback (the owner's) runs, then the listener (a script's): a script listens beside the
// engine, never instead of it.
//
// The record is small (a pointer and two flags): the lock counts, the callbacks and the line that
// scripts' handles and lock holders keep are allocated on the first lock, callback or handle, so
// a holder that outlives its switch releases nothing and a script's handle raises a Lua error.
class Switch
{
public:
    class LockHolder;
    using Callback = boost::function<void()>;

    explicit Switch(bool value = true);
    // A copy carries the value, not the locks (they belong to their holders) nor the callback.
    Switch(const Switch& other);
    // Takes the other's value and, when it has one, its callback; keeps its own locks. The
    // callback runs when the current value changes.
    Switch& operator=(const Switch& other);
    ~Switch();

    bool Get() const { return currentValue; }
    bool GetDefaultValue() const { return defaultValue; }
    Switch& Set(bool value);

    // The owner's change callback. An empty callback removes the current one.
    void SetOnChange(const Callback& callback);
    bool HasOnChange() const;
    // The script's listener, run after the change callback while the switch still exists. An
    // empty one removes it.
    void SetListener(const Callback& listener);
    bool HasListener() const;

    // Forces the switch on (true) or off (false) while the holder, or a copy of it, lives.
    LockHolder Lock(bool forceTrue);

    // The line that scripts' handles keep; cut when the switch is destroyed.
    LifelinePtr GetLifeline();
    // Names on the line the object whose part the switch is (a component's "enabled", an object's
    // pipes): a script's listener is kept with that object's Lua values (SwitchBinder.cpp). Null
    // forgets it (a component that its object let go).
    void SetOwnerObject(Object* owner);

private:
    struct Shared;

    Shared& GetShared();
    bool Evaluate() const;
    void Refresh(bool oldValue);

    boost::intrusive_ptr<Shared> shared;
    bool defaultValue;
    bool currentValue;
};

struct Switch::Shared : Lifeline
{
    Switch* target = nullptr;
    std::uint32_t trueLocks = 0;
    std::uint32_t falseLocks = 0;
    Callback onChange;
    Callback listener;

    void SetOwner(Object* owner) { SetOwnerObject(owner); }

    std::uint32_t& Count(bool forceTrue) { return forceTrue ? trueLocks : falseLocks; }
};

// One lock of a switch. Copies hold one more lock each; assigning releases the held lock first.
// A default-made holder holds nothing (an optional lock kept in a member); Reset releases.
class Switch::LockHolder
{
public:
    LockHolder() = default;
    LockHolder(Switch& target, bool forceTrue);
    LockHolder(const LockHolder& other);
    LockHolder(LockHolder&& other) noexcept;
    LockHolder& operator=(const LockHolder& other);
    LockHolder& operator=(LockHolder&& other) noexcept;
    ~LockHolder();

    void Reset();
    // True while it holds a lock of a switch that still exists.
    bool IsHolding() const { return shared && shared->target; }

private:
    void TakeCopyOf(const LockHolder& other);

    boost::intrusive_ptr<Shared> shared;
    bool forceTrue = false;
};

} // namespace Kavo
