#pragma once

#include <luabind/object.hpp>

#include <string>

namespace Kavo
{

// Content (a model's value, a package's file, a server's reply) names a script function by its
// global name: one Lua identifier ("BonusFired"), or identifiers joined by dots for a function kept
// in a table ("Bonuses.Fire"). The name is followed field by field from the globals, through the
// protected look-up; it is never made into Lua source, so no code in it can run.

// True for such a name: ASCII letters, digits and "_", no piece empty, starting with a digit or
// being a Lua keyword.
bool IsLuaFunctionName(const std::string& name);

struct GlobalFunction
{
    // The Lua function the name leads to; an empty object when there is none.
    luabind::object function;
    // Why there is none, for the caller's error row (which names where the name came from).
    std::string problem;
};

GlobalFunction FindGlobalFunction(const std::string& name);

} // namespace Kavo
