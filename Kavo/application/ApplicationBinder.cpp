/*
 * Registers the "Application" part of the script interface. BindApplication gets the Lua state
 * from BeginBinder, registers the class pieces in one module call at global level, and then sets
 * the math constants as plain globals.
 */
#include "Kavo/application/ApplicationBinder.h"

#include "Kavo/application/VectorBinding.h"
#include "Kavo/application/WallTimer.h"

namespace Kavo
{

namespace
{

luabind::scope TimerClass()
{
    using namespace luabind;
    return class_<WallTimer>("boost_timer")
        .def(constructor<>())
        .def("restart", &WallTimer::restart)
        .def("elapsed", &WallTimer::elapsed)
        .def("elapsed_max", &WallTimer::elapsed_max)
        .def("elapsed_min", &WallTimer::elapsed_min);
}

// Single-precision values widened to Lua numbers, as scripts have always seen them.
void SetMathConstants(lua_State* L)
{
    const struct
    {
        const char* name;
        float value;
    } constants[] = {
        {"M_PI", 3.1415927f},       {"M_TWO_PI", 6.2831855f},    {"M_PI_OVER_2", 1.5707964f},
        {"M_PI_OVER_4", 0.7853982f}, {"M_1_OVER_PI", 0.31830987f}, {"M_2_OVER_PI", 0.63661975f},
        {"RADIAN", 0.017453292f},
    };
    for (const auto& constant : constants)
    {
        // The float keeps its rounding when widened: M_PI reaches scripts as about 3.14159274, not
        // the closer double value.
        lua_pushnumber(L, constant.value);
        lua_setglobal(L, constant.name);
    }
}

} // namespace

void BindApplication()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    // A null state means there is nothing to bind on this call, so the constants are left alone
    // too.
    if (!L)
        return;
    luabind::module(L)[
        CallbackBindings(),
        RegisterVector<std::string>("vector_string"),
        RegisterVector<char>("vector_char"),
        FileSystemBindings(),
        TimerClass(),
        ApplicationClassBindings()
    ];
    SetMathConstants(L);
}

} // namespace Kavo
