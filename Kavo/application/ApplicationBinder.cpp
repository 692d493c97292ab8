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

} // namespace

void BindApplication()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    luabind::module(L)[
        CallbackBindings(),
        RegisterVector<std::string>("vector_string"),
        RegisterVector<char>("vector_char"),
        FileSystemBindings(),
        TimerClass()
    ];
}

} // namespace Kavo
