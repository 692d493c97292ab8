#pragma once

namespace Kavo
{

// A current value and a saved one; Restore copies the saved value into the current one.
template <typename T> class Restorable
{
public:
    Restorable() = default;
    explicit Restorable(const T& value) : current(value), saved(value) {}

    const T& Get() const { return current; }
    void Set(const T& value) { current = value; }
    const T& GetSaved() const { return saved; }
    void SetSaved(const T& value) { saved = value; }
    void Restore() { current = saved; }

private:
    T current{};
    T saved{};
};

} // namespace Kavo
