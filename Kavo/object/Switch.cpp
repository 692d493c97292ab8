/*
 * Computes an on/off value from a default and from counted locks, and calls back when the result
 * changes. Callbacks, lock counts and the owner live in a Shared record, made only when first
 * needed, which lock holders keep alive even after the switch is gone. Whatever alters the default
 * or a count first notes the current value, makes the change and then calls Refresh, which
 * compares the two.
 */
#include "Kavo/object/Switch.h"

namespace Kavo
{

Switch::Switch(bool value) : defaultValue(value), currentValue(value) {}

// The copy starts from the other's default, not its current value, and takes no locks or
// callbacks: a copy of a true switch that is locked to false starts as true.
Switch::Switch(const Switch& other) : defaultValue(other.defaultValue), currentValue(other.defaultValue) {}

Switch& Switch::operator=(const Switch& other)
{
    if (this == &other)
        return *this;
    bool oldValue = currentValue;
    defaultValue = other.defaultValue;
    // The callback is taken over before Refresh, so a change caused by this assignment already
    // reaches the new one. Locks on this switch stay in force.
    if (other.HasOnChange())
        GetShared().onChange = other.shared->onChange;
    Refresh(oldValue);
    return *this;
}

Switch::~Switch()
{
    if (!shared)
        return;
    // Holders that outlive the switch see the null target and leave it alone when they reset.
    shared->target = nullptr;
    shared->onChange.clear();
    shared->listener.clear();
    shared->Cut("Switch is destroyed");
}

Switch& Switch::Set(bool value)
{
    bool oldValue = currentValue;
    defaultValue = value;
    Refresh(oldValue);
    return *this;
}

void Switch::SetOnChange(const Callback& callback)
{
    if (!callback.empty())
        GetShared().onChange = callback;
    else if (shared)
        shared->onChange.clear();
}

bool Switch::HasOnChange() const
{
    return shared && !shared->onChange.empty();
}

void Switch::SetListener(const Callback& listener)
{
    if (!listener.empty())
        GetShared().listener = listener;
    else if (shared)
        shared->listener.clear();
}

bool Switch::HasListener() const
{
    return shared && !shared->listener.empty();
}

void Switch::SetOwnerObject(Object* owner)
{
    if (owner)
        GetShared().SetOwner(owner);
    else if (shared)
        shared->SetOwner(nullptr);
}

Switch::LockHolder Switch::Lock(bool forceTrue)
{
    return LockHolder(*this, forceTrue);
}

LifelinePtr Switch::GetLifeline()
{
    return LifelinePtr(&GetShared());
}

Switch::Shared& Switch::GetShared()
{
    if (!shared)
    {
        shared = new Shared;
        shared->target = this;
    }
    return *shared;
}

bool Switch::Evaluate() const
{
    // A false lock beats everything, and a true lock matters only when the default is false:
    // default false with one true lock gives true, and adding a false lock gives false.
    if (shared && shared->falseLocks > 0)
        return false;
    if (defaultValue)
        return true;
    return shared && shared->trueLocks > 0;
}

void Switch::Refresh(bool oldValue)
{
    bool newValue = Evaluate();
    if (newValue == oldValue)
        return;
    // Stored before the callbacks run, so that they already see the new value.
    currentValue = newValue;
    if (!shared)
        return;
    // Each callback may replace itself or destroy the switch's owner: they run from copies, and
    // the listener only while the switch still exists.
    const boost::intrusive_ptr<Shared> held = shared;
    if (!held->onChange.empty())
    {
        const Callback callback = held->onChange;
        callback();
    }
    if (held->target && !held->listener.empty())
    {
        const Callback listener = held->listener;
        listener();
    }
}

Switch::LockHolder::LockHolder(Switch& target, bool forceTrue) : forceTrue(forceTrue)
{
    bool oldValue = target.currentValue;
    shared = &target.GetShared();
    ++shared->Count(forceTrue);
    target.Refresh(oldValue);
}

Switch::LockHolder::LockHolder(const LockHolder& other)
{
    TakeCopyOf(other);
}

Switch::LockHolder::LockHolder(LockHolder&& other) noexcept
    : shared(std::move(other.shared)), forceTrue(other.forceTrue)
{
}

Switch::LockHolder& Switch::LockHolder::operator=(const LockHolder& other)
{
    if (this == &other)
        return *this;
    Reset();
    TakeCopyOf(other);
    return *this;
}

Switch::LockHolder& Switch::LockHolder::operator=(LockHolder&& other) noexcept
{
    if (this == &other)
        return *this;
    Reset();
    shared = std::move(other.shared);
    forceTrue = other.forceTrue;
    return *this;
}

Switch::LockHolder::~LockHolder()
{
    Reset();
}

void Switch::LockHolder::Reset()
{
    boost::intrusive_ptr<Shared> released;
    // The holder is emptied first, so a callback run by Refresh cannot release the same lock
    // twice, and the local pointer keeps the record alive meanwhile.
    released.swap(shared);
    if (!released || !released->target)
        return;
    Switch& target = *released->target;
    bool oldValue = target.currentValue;
    --released->Count(forceTrue);
    target.Refresh(oldValue);
}

void Switch::LockHolder::TakeCopyOf(const LockHolder& other)
{
    forceTrue = other.forceTrue;
    if (!other.IsHolding())
        return;
    shared = other.shared;
    // No Refresh is needed: the other holder already has a lock of this kind, so going from 1 to 2
    // cannot change the value.
    ++shared->Count(forceTrue);
}

} // namespace Kavo
