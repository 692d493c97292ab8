#pragma once

#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaMainThread.h"

namespace Kavo
{
namespace Components
{

// A Lua function as an engine function object of one argument (for example the cost function of
// the spatial grid's path search). A failing call is reported and gives R().
template <typename R> class luabind_function_adapter
{
public:
    explicit luabind_function_adapter(const luabind::object& function) : function(function) {}

    template <typename Arg> R operator()(const Arg& argument) const
    {
        return CallLuaFunctionOr(R(), function.Get(), argument);
    }

private:
    MainThreadLuaValue function;
};

} // namespace Components
} // namespace Kavo
