#pragma once

// The allocator of the script host's Lua state. It counts the bytes Lua holds and can be given a
// limit (tests use one to make scripts run out of memory); past the limit an allocation fails and
// Lua raises its memory error, as it does when the system has no memory left.

#include <cstddef>

struct lua_State;

namespace Kavo
{

class LuaHeap
{
public:
    // A new Lua state on this heap, with the panic function that reports an unprotected error.
    lua_State* NewState();

    // 0: no limit (the default).
    void SetLimit(std::size_t bytes) { limit = bytes; }
    std::size_t GetBytesInUse() const { return inUse; }

private:
    static void* Allocate(void* heap, void* block, std::size_t oldSize, std::size_t newSize);
    static int Panic(lua_State* L);

    std::size_t inUse = 0;
    std::size_t limit = 0;
};

} // namespace Kavo
