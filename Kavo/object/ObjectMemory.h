#pragma once

#include "Kavo/object/Object.h"

namespace Kavo
{

// The byte counts that memory reports add for a callback member, an eight-byte member and a flag.
constexpr int GetCallbackUsedMemory()
{
    return 32;
}
constexpr int GetVectorUsedMemory()
{
    return 8;
}
constexpr int GetFlagUsedMemory()
{
    return 1;
}

// Writes Info rows about the memory that the tree uses: one row per object (its own bytes and its
// subtree's), then "Memory usage by component type:" and one row per component type.
void LogMemoryUsage(const ObjectPtr& root);

} // namespace Kavo
