// Must not compile: a callback member bound with def_readwrite or def_readonly (LuaBinding.h).
// Built by the test "binding_rules_refuse_<form>_callback" (tests/CMakeLists.txt), which expects
// the compiler to name GetMemberHandle and SetMemberValue.

#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/Options.h"

void BindOptionsWrongly(lua_State* L)
{
    using namespace luabind;
    module(L)[class_<Kavo::Options>("Options").KAVO_BINDING_FORM("OnChange", &Kavo::Options::OnChange)];
}
