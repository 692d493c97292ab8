#pragma once

// The function objects that scripts make for engine callbacks (a Lua function, a chain of them):
// the only kind of value a script may copy from one callback onto another. What the engine makes
// for itself (a lambda that names its owner, such as the board's "[this] { EndShow(); }") may sit
// in a callback that a script reads, but never leaves it: a copy would outlive the owner it names
// (Kavo/application/README.md, "Callbacks").

#include <boost/function.hpp>

#include <typeinfo>

namespace Kavo
{
namespace ScriptMadeFunctions
{

void Register(const std::type_info& type);
bool IsRegistered(const std::type_info& type);

// Registers Function the first time one is made; call it from every constructor of a function
// object that scripts make.
template <typename Function> void RegisterOnFirstUse()
{
    static const bool registered = (Register(typeid(Function)), true);
    (void)registered;
}

// True for an empty callback and for one whose function a script made.
inline bool Holds(const boost::function_base& callback)
{
    return callback.empty() || IsRegistered(callback.target_type());
}

// Throws std::runtime_error ("A function the engine made for itself cannot be copied by a script")
// unless the callback is empty or script-made.
void RefuseEngineMade(const boost::function_base& callback);

} // namespace ScriptMadeFunctions
} // namespace Kavo
