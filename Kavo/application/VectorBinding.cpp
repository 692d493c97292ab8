#include "Kavo/application/VectorBinding.h"

#include "Kavo/application/LuaFunctionName.h"
#include "Kavo/application/LuaStackBudget.h"

#include <lauxlib.h>

namespace Kavo
{

namespace
{

const char* const iteratorFactoryKey = "Kavo.VectorIterator";

// The iterator asks the vector for its size at every step, so it stops at the end even when the
// loop body changes the vector.
const char* const iteratorFactory = "local vector = ...\n"
                                    "local index = -1\n"
                                    "return function()\n"
                                    "  index = index + 1\n"
                                    "  if index < vector:size() then return vector:get(index) end\n"
                                    "end";

luabind::object IteratorFactory(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, iteratorFactoryKey);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        LoadEngineChunk(L, iteratorFactory);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, iteratorFactoryKey);
    }
    luabind::object factory(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return factory;
}

} // namespace

luabind::object MakeVectorIterator(const luabind::object& vector)
{
    LuaStackBudget::Require("the vector's iterator was not made");
    return luabind::call_function<luabind::object>(IteratorFactory(vector.interpreter()), vector);
}

} // namespace Kavo
