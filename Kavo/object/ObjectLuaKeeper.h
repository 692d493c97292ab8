#pragma once

// The keeper of one object's Lua values (Kavo/application/LuaKeeper.h) and the cycle collection
// over the object trees.
//
// An object's keeper lists the Lua values its components keep (callback functions, its script's
// instance) and counts the scripts' owning handles of the object. A collection of the script host
// (ScriptManager::CollectGarbage) first looks for objects that nothing but scripts hold: a root
// (no parent) whose only owners are Lua handles, and below it every object whose only owners are
// its parent and Lua handles. For that collection their values are reachable only through their
// handles and their ancestors' handles, so a tree whose callbacks and script instances name it,
// and that no script variable reaches, is garbage to Lua. Its handles let go of it once the
// collection is over, and it is destroyed then, its scripts hearing "OnDestroy" as usual.

#include "Kavo/application/LuaKeeper.h"
#include "Kavo/object/Object.h"

namespace Kavo
{

class ObjectLuaKeeper : public LuaKeeper
{
public:
    explicit ObjectLuaKeeper(Object& object);
    ~ObjectLuaKeeper() override;

    Object& GetObject() const { return object; }

    // The collection described above; collect runs the full collection of the Lua state.
    static void CollectCycles(lua_State* L, const std::function<void()>& collect);

protected:
    void OnValueKept() override;

private:
    Object& object;
};

// Asks the script host for a collection at its next safe point when the object may have become a
// tree that only scripts hold (it left its parent, or its keeper got a value while it has none).
void RequestCycleCollection(const Object& object);

} // namespace Kavo
