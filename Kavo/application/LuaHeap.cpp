#include "Kavo/application/LuaHeap.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

namespace Kavo
{

lua_State* LuaHeap::NewState()
{
    lua_State* L = lua_newstate(&LuaHeap::Allocate, this);
    if (L)
        lua_atpanic(L, &LuaHeap::Panic);
    return L;
}

void* LuaHeap::Allocate(void* heapPointer, void* block, std::size_t oldSize, std::size_t newSize)
{
    LuaHeap& heap = *static_cast<LuaHeap*>(heapPointer);
    // Without a block, oldSize tells the kind of object Lua makes, not a size.
    const std::size_t freed = block ? oldSize : 0;
    if (newSize == 0)
    {
        std::free(block);
        heap.inUse -= freed;
        return nullptr;
    }
    if (heap.limit && newSize > freed && heap.inUse - freed + newSize > heap.limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        heap.inUse = heap.inUse - freed + newSize;
    return grown;
}

// As Lua's auxiliary library does: an error outside any protected call ends the process.
int LuaHeap::Panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    std::fflush(stderr);
    return 0;
}

} // namespace Kavo
