/*
 * Registers Named with Lua through luabind, so that scripts can construct one from a string and
 * read or change its name; nothing is registered when BeginBinder returns no state.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/Named.h"

namespace Kavo
{

namespace
{

std::string GetName(const Named& named) { return named.GetName(); }
void SetName(Named& named, const std::string& name) { named.SetName(name); }

} // namespace

void BindNamed()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Named>("Named")
            .def(constructor<const std::string&>())
            .def("GetName", &GetName)
            .def("SetName", &SetName)
    ];
}

} // namespace Kavo
